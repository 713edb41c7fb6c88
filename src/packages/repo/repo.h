#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "crypto/trust_store.h"
#include "download/http/http_context.h"
#include "packages/package/package.h"
#include "packages/repo/cache.h"
#include "packages/repo/index.h"
#include "packages/repo/settings.h"

namespace zorv {

struct TZorvWgetOptions;

// A package repository: how to reach it, its cache folder and its index. Threads can share one once
// its handlers and session are set; its operations then run one at a time.
class TZorvRepo : public IZorvHttpContext {
 public:
  // Answers true when the URL and proxy are to be used as it has left them.
  using TOnGetRepoUrl = std::function<bool(TZorvRepo& sender, std::string& url, std::string& proxy)>;
  // No store means that signers are not judged.
  using TOnGetSignersCA = std::function<std::shared_ptr<TX509Store>()>;

  explicit TZorvRepo(std::string_view repo_url = {}, bool keep_untrusted = false);
  // Runs CleanupPackagesCache.
  ~TZorvRepo() override;

  // ---- Settings: repo_settings.cpp

  TRepoSettings Settings();
  // The one way to change them; it drops the index where they bear on it.
  //   repo.Configure([&](TRepoSettings& settings) { settings.name = "updates"; });
  void Configure(const std::function<void(TRepoSettings&)>& change);
  bool GetModified() const { return modified_; }
  void SetModified(bool modified);

  // No section means the repository's name. A reset first puts every key back to its default.
  void LoadFromIni(const std::string& path, std::string section, bool reset = false);
  // From the file as it was read, which is the one written to for a time-out given in seconds.
  void LoadFromIni(const THyxInifiles& ini, const std::string& path, std::string section, bool reset = false);
  void SaveToIni(const std::string& path, std::string section = {});
  TJson SaveToJson();

  // The handler is asked at each use.
  std::string GetRepoURL();
  void SetOnGetRepoUrl(TOnGetRepoUrl handler) { on_get_repo_url_ = std::move(handler); }
  // It takes the place of "public_certs_dir", which can then no longer be set.
  void SetOnGetSignersCA(TOnGetSignersCA handler);
  void SetSession(std::shared_ptr<IZorvSession> session) { http_.session = std::move(session); }
  // A default stays once it has been asked for.
  std::string GetName();
  std::string GetLocalRootPath();
  TRepoCache Cache() { return TRepoCache(GetLocalRootPath()); }

  THttpSettings GetHttpSettings() override;
  void SetHttpSettings(const THttpSettings& http) override;
  std::string GetBaseURL() override { return GetRepoURL(); }
  TSecret GetSessionToken() override;
  void SetToken(const TSecret& token) override;

  // ---- Requests: repo_requests.cpp. Each takes a full URL, or a name relative to the repository's.

  // Without a target, into the cache folder. The downloads give the local file.
  std::string DownloadFile(std::string_view url, std::string target = {},
                           std::string_view expected_hash = {});
  std::string DownloadPackage(const TJson& entry);
  std::string DownloadHostPackage(std::string_view host_name, std::string target = {});
  // An error status is an answer, and raises nothing.
  std::string HttpGetFile(std::string_view url);
  THttpResponse HttpHead(std::string_view url);
  // Zero when it is not known.
  TDateTime GetLastModified(std::string_view url);
  bool FileIsNewerOrDifferentOnServer(std::string_view url, const std::string& local_file);
  std::string GetPackagesIndexURL();

  // ---- The index: repo_index.cpp

  bool NeedUpdate();
  // Only a cache folder that cannot be created raises.
  TUpdateResult UpdatePackageIndex(bool force = false);
  TUpdateResult Update(bool force = false);

  // Refreshes and reads it at first use; raises when that fails. What is given stays valid, and as it is.
  std::shared_ptr<const TPackageIndex> GetIndex(TIndexForm form = TIndexForm::Document);
  // From the cache as it is.
  std::shared_ptr<const TPackageIndex> ReadAndParsePackagesIndex(TIndexForm form);
  // No entries at all drops that form.
  void SetPackages(TIndexForm form, std::optional<TJsonArray> entries);
  void InvalidateIndex();
  std::shared_ptr<TX509Store> GetSignersCA();
  // Deletes the cached package files that the index no longer lists, if its tree form is loaded.
  void CleanupPackagesCache();

  // TPackageIndex answers the other questions.
  TJsonArray Search(const TPackageSearch& search, TIndexForm form = TIndexForm::Document);
  std::optional<TJson> PackageEntryByUuid(const std::string& uuid);
  std::optional<TZorvPackage> GetPackage(std::string_view name, const TPackageFilter& filter = {});

  std::shared_ptr<IProgressNotification> progress;  // of parsing, searching and downloading
  std::function<void(TZorvRepo&)> on_repo_event;    // kept for the owner, and never called

 private:
  void Apply(TRepoSettings settings);
  TRepoSettings EffectiveSettings() const;
  std::string SessionKey();

  std::string ResolveUrl(std::string_view url);
  THttpSettings RequestSettings(bool may_ask_user) const;
  std::string Fetch(const std::string& url, std::string_view shown_name, std::string target,
                    TZorvWgetOptions options);

  std::shared_ptr<const TPackageIndex>& IndexOf(TIndexForm form) {
    return indexes_[static_cast<size_t>(form)];
  }
  std::shared_ptr<IProgressNotification> StartStep(std::string_view title, std::string_view message) const;
  void NoteContent(const std::optional<TFileStamp>& stamp);

  std::recursive_mutex mutex_;
  TRepoSettings settings_;
  bool modified_ = false;
  THttpSettings http_;  // the session, the handlers, and the proxy that is in effect
  TOnGetRepoUrl on_get_repo_url_;
  TOnGetSignersCA on_get_signers_ca_;

  std::array<std::shared_ptr<const TPackageIndex>, 2> indexes_;
  std::shared_ptr<TX509Store> signers_;
  std::optional<TFileStamp> content_stamp_;  // of the index text that they came with
};

}  // namespace zorv

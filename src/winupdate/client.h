#pragma once

#include <map>

#include "packages/repo/repo.h"
#include "winupdate/host.h"
#include "winupdate/log.h"
#include "winupdate/rules.h"
#include "winupdate/supersedence.h"

namespace zorv {

class EZorvDiskSpaceError : public EError {
 public:
  using EError::EError;
};

class EWUARebootNeeded : public EError {
 public:
  using EError::EError;
};

struct TScanCounters {
  int installed = 0;
  int pending = 0;
  int discarded = 0;
};

struct TDownloadResult {
  TStrings files;           // local paths; with the agent's downloader, URLs
  TStrings missing;         // URLs
  bool with_agent = false;  // the agent fetched and checked the files itself
  bool agent_failed = false;

  bool IsComplete() const { return missing.empty() && !agent_failed; }
};

// The Windows Update client, for one thread. An event may call back into it and change its settings, so what
// it hands out is a copy or shared.
class TZorvWUA {
 public:
  explicit TZorvWUA(const std::string& ini_file_name = {});

  // ---- Settings and parts, each made at its first use: client.cpp
  void SetIniFileName(const std::string& name);
  std::string IniFileName();
  void SetBaseDir(std::string folder) { base_dir_ = std::move(folder); }
  std::string BaseDir();
  void SetDBPath(const std::string& path);
  std::string DBPath();
  void SetPersistentDir(std::string folder) { persistent_dir_ = std::move(folder); }
  std::string PersistentDir();
  std::string CacheDir();
  // Microsoft's download server.
  std::string PublicDownloadHost();

  TZorvWUAParams Params();
  std::shared_ptr<const TZorvWUARules> Rules();
  // The repository and the cache folder too. During a run, all of them only once it has ended.
  void ResetParamsAndRules();
  std::shared_ptr<TZorvLocalDB> LocalDB();
  // With a handler, the database is only read.
  void SetOnZorvDbSetParam(TSetParamCallback handler);
  std::shared_ptr<TZorvRepo> Repo();
  // Both outlast a change of the settings file.
  void SetOnGetRepoUrl(TZorvRepo::TOnGetRepoUrl handler);
  void SetCertificatePaths(const std::string& certificate, const std::string& private_key);
  IUpdateHost& Host() { return *host_; }
  TAgentValue Session();

  template <class... Arguments>
  void LogStep(TLogEventLevel level, std::string_view format, const Arguments&... arguments) {
    ReportStep(level, Format(format, arguments...));
  }
  void NotifyServerStatus(bool force);
  // "Scanning with ..." and the JSON text of the rules, after that of the parameters when a run reports them.
  enum class TScanSettings { kRules, kParamsAndRules, kParamsAndLoggedRules };
  void ReportScanSettings(TScanSettings report);

  // ---- What is kept between runs, under "zorvwua." and the name: status.cpp
  TJson Stored(std::string_view name);
  void Store(std::string_view name, const TJson& value);
  void StoreError(const TJson& message, std::string_view status = "ERROR");
  TJsonObject GetStoredStatus();
  TJsonObject SummaryStatus();
  TJsonObject GetStoredRules();
  TJsonArray GetStoredUpdates() { return Stored("updates").Items(); }
  TJsonArray GetStoredUpdatesLocalStatus() { return Stored("updates_localstatus").Items(); }
  bool CheckRescanNeeded();

  // ---- The offline catalogue: catalogue.cpp
  struct TCatalogueSource {
    std::string url;  // empty when there is none
    bool checked;     // against the digest that the repository publishes beside it
  };
  std::string WsusScanCabPath();
  // Where the catalogue comes from and whether it is checked: one decision, for both.
  TCatalogueSource WsusScanCabSource();
  std::string GetWsusScanCabUrl() { return WsusScanCabSource().url; }
  bool WsusScanCabNeedsRefresh();
  // Both give the new file's date, or nothing when the file stays. The second fails only without any file.
  std::string RefreshWsusScanCab();
  std::string RefreshWsusScanCabSafe();

  // ---- Windows' own automatic updates: policies.cpp
  void ApplySettingsToHost();
  // Whether the service runs afterwards.
  bool EnableMsWindowsUpdateService(bool force);
  void DisableMsWindowsUpdateService();
  TJsonObject GetWuauservStatus();

  // ---- search.cpp
  // Asks the agent only when the client holds no found updates.
  TAgentValues SearchUpdates();
  TJsonArray UpdateHistory();

  // ---- scan.cpp. Hides what the rules forbid and, given ids, every other update.
  TScanCounters ScanUpdatesStatus(bool force, const TStrings& update_ids);

  // ---- downloads.cpp
  TStrings GetUpdateDownloadUrls(const TAgentValue& update, bool with_bundle);
  TDownloadResult DownloadUpdate(const TAgentValue& update);

  // ---- install.cpp and removal.cpp. The outcome is in the stored status; they give the keys of the updates
  // that were downloaded, or whose removal was tried.
  TStrings DownloadOrInstallUpdates(bool force, const TStrings& update_ids, bool download_only);
  TStrings UninstallUpdates(const TStrings& update_ids);

  // Whether this client, and not Windows, manages the updates. A run goes by what it was when it started.
  bool enabled = false;
  bool IsEnabled() const { return run_enabled_.value_or(enabled); }

  std::function<TStrings(const TJson& record, const TStrings& urls)> on_override_download_urls;
  std::function<void(bool force)> on_update_server_status;
  std::function<void(const std::string& step, const std::string& message)> on_wua_step;
  // Both answer true to stop. The second is called on a thread of the agent, and so may on_wua_step be.
  std::function<bool(double percent, int64_t elapsed_seconds, bool done)> on_search_progress;
  std::function<bool(int index, int count, int update_percent, int total_percent)> on_install_progress;

 private:
  // A run decides with the parameters, rules, repository and cache folder that it started with, whatever its
  // events reload or write meanwhile; the next run takes the new ones. Once one of its stores has given up on
  // the database, the run does not wait for it again.
  class TRunScope {
   public:
    enum class TWithRules { kNo, kYes };
    explicit TRunScope(TZorvWUA& client, TWithRules with_rules = TWithRules::kNo);
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;
    ~TRunScope();

   private:
    void End();

    TZorvWUA& client_;
  };

  static bool MakeWuaRepoUrl(TZorvRepo& sender, std::string& url, std::string& proxy);

  // At once, or when the run under way ends.
  void DropRepo();
  void ReportStep(TLogEventLevel level, const std::string& text);
  TZorvWUARules BuildRules();
  void DiscardAgentObjects();
  // Turns "PENDING_UPDATES" into "PENDING_REBOOT" while a restart is due, and tells whether it did.
  bool NotePendingReboot(std::string_view status);
  bool CatalogueNeedsRefresh(const TCatalogueSource& source);
  // Whether update files come by their own URLs: with direct downloads, or when the repository's host holds
  // the public server's name (a mirror may have it in its path).
  bool UpdateFilesFromPublicSite();

  TAgentValue CreateSearcher();
  TAgentValue RegisterOfflineService(const TAgentValue& session);
  TAgentValue SearchWithProgress(const std::function<bool(double percent, bool done)>& report,
                                 TDateTime start);

  TScanCounters ApplyRules(const TAgentValues& updates, const TStrings& update_ids);
  TJsonArray HistoryByDate();
  TJsonObject BuildUpdateLocalStatus(const TAgentValue& update, const TJsonArray& history,
                                     const TJsonArray& hotfixes);
  // An update's record, with its download URLs, and its local status.
  TScannedUpdate ScanRecords(const TAgentValue& update, const TJsonArray& history,
                             const TJsonArray& hotfixes);
  void StoreScanResults(const TAgentValues& updates);

  void CheckFreeDiskSpace();
  std::string DownloadUpdateFile(const std::string& url);
  void DownloadToWuaCache(const TAgentValue& update, TDownloadResult& result);
  TDownloadResult DownloadWithAgent(const TAgentValue& update);
  TDownloadResult DownloadFromRepo(const TAgentValue& update);

  const std::unique_ptr<IUpdateHost> host_ = CreateUpdateHost();  // first, so that it goes last
  std::string ini_file_name_, base_dir_, db_path_, persistent_dir_, cache_dir_;
  std::optional<TZorvWUAParams> params_;
  std::shared_ptr<const TZorvWUARules> rules_;
  TSetParamCallback on_set_param_;
  std::shared_ptr<TZorvLocalDB> local_db_;
  TZorvRepo::TOnGetRepoUrl on_get_repo_url_ = MakeWuaRepoUrl;
  std::optional<std::pair<std::string, std::string>> certificate_paths_;
  std::shared_ptr<TZorvRepo> repo_;
  TAgentValue session_, service_manager_, service_, searcher_;
  TAgentValues updates_;
  std::map<std::string, bool> is_downloaded_;  // by update key
  int runs_ = 0;
  bool reload_after_runs_ = false;
  std::optional<bool> run_enabled_;
  std::optional<std::string> run_public_download_host_;
  std::optional<std::string> run_database_failure_;
};

// Every instance of Win32_QuickFixEngineering.
inline TJsonArray GetInstalledWindowsUpdates(IUpdateHost& host) {
  return host.QueryWmi("Win32_QuickFixEngineering", {});
}

}  // namespace zorv

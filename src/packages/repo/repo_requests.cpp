#include "common/log.h"
#include "common/names.h"
#include "download/http/requests.h"
#include "download/shared_process.h"
#include "download/zorv_wget.h"
#include "net/url_names.h"
#include "packages/repo/repo.h"

namespace zorv {
namespace {

bool IsFullUrl(std::string_view text) {
  text = TrimLeft(text);
  const std::string_view scheme = SplitOnce(text, "://").first;
  const auto is_scheme_character = [](char c) {
    return IsLetterOrDigit(c) || c == '+' || c == '-' || c == '.';
  };
  return !scheme.empty() && scheme != text && std::ranges::all_of(scheme, is_scheme_character) &&
         (IsFileUrl(text) || TUri::Parse(text));
}

// Some file systems keep dates to two seconds only.
bool AreApart(TDateTime a, TDateTime b) { return std::chrono::abs(a - b) >= std::chrono::seconds(2); }

}  // namespace

std::string TZorvRepo::ResolveUrl(std::string_view url) {
  const std::string base = GetRepoURL();  // also settles the proxy
  return IsFullUrl(url) ? std::string(TrimLeft(url)) : JoinUrl({base, url});
}

THttpSettings TZorvRepo::RequestSettings(bool may_ask_user) const {
  return {.proxy = http_.proxy,
          .server_ca_bundle = settings_.verify_cert,
          .session = http_.session,
          .client_certificate_path = settings_.client_certificate,
          .client_private_key_path = settings_.client_private_key,
          .timeout = std::chrono::milliseconds(settings_.timeout),
          .on_authorization = may_ask_user ? http_.on_authorization : nullptr,
          .on_private_key_password = may_ask_user ? http_.on_private_key_password : nullptr};
}

std::string TZorvRepo::Fetch(const std::string& url, std::string_view shown_name, std::string target,
                             TZorvWgetOptions options) {
  EnsureFolder(std::string(ParentPath(target)));
  const auto step = StartStep(Format("Downloading %", MaskUrlPassword(shown_name)), "");
  options.notification = step.get();
  TZorvWgetTarget file{std::move(target)};
  if (!ZorvWget(url, file, options)) {
    throw EError(Format("Unable to download file from % into %", MaskUrlPassword(url), file.path));
  }
  return file.path;
}

std::string TZorvRepo::DownloadFile(std::string_view url, std::string target,
                                    std::string_view expected_hash) {
  const std::lock_guard lock(mutex_);
  const std::string full_url = ResolveUrl(url);
  if (!IsFullUrl(full_url))
    throw EError(Format("Unable to download file from %: bad URL", MaskUrlPassword(full_url)));
  const std::string own_host = IsFullUrl(url) ? GetUrlHost(GetRepoURL()) : "";
  THttpSettings http = RequestSettings(true);
  if (!own_host.empty() && own_host != GetUrlHost(full_url)) {
    http.client_certificate_path.clear();
    http.client_private_key_path.clear();
  }
  if (target.empty())
    target = JoinPath({GetLocalRootPath(), MakeSafeFileName(url.substr(url.rfind('/') + 1))});
  return Fetch(full_url, url, std::move(target),
               {.hash = std::string(expected_hash), .http = std::move(http), .process = DownloadProcess()});
}

std::string TZorvRepo::DownloadPackage(const TJson& entry) {
  const std::lock_guard lock(mutex_);
  const TLogScope scope(DefaultLog(), "DownloadPackage %", settings_.name);
  const std::string root = GetLocalRootPath(), base = GetRepoURL(), name = entry["filename"].AsText();
  EnsureFolder(root);
  const bool beside =
      entry["section"].AsText() == "host" && base.ends_with("/zorv") && GetName() != "zorv-host";
  const std::string url = Format("%%/%", base, beside ? "-host" : "", name);
  const std::string file = JoinPath({root, MakeSafeFileName(name)});
  DownloadFile(url, file, entry["md5sum"].AsText());
  if (!FileExists(file)) throw EError(Format("Unable to download %", MaskUrlPassword(url)));
  DefaultLog().Log(sllDebug, "package from % stored in file %", MaskUrlPassword(url), file);
  return file;
}

std::string TZorvRepo::DownloadHostPackage(std::string_view host_name, std::string target) {
  const std::lock_guard lock(mutex_);
  const std::string name = std::string(host_name) + kPackageExtension;
  const std::string url = JoinUrl({GetRepoURL() + "-host", name});
  if (target.empty()) target = JoinPath({GetLocalRootPath(), MakeSafeFileName(name)});
  return Fetch(url, url, std::move(target), {.http = RequestSettings(true)});
}

std::string TZorvRepo::HttpGetFile(std::string_view url) {
  const std::lock_guard lock(mutex_);
  const std::string full_url = ResolveUrl(url);
  return HttpGetRequest(full_url, RequestSettings(false)).content;
}

THttpResponse TZorvRepo::HttpHead(std::string_view url) {
  const std::lock_guard lock(mutex_);
  const std::string full_url = ResolveUrl(url);
  THttpSettings http = RequestSettings(false);
  http.timeout = std::chrono::milliseconds(settings_.head_timeout);
  return HttpGetRequest(full_url, http, "HEAD");
}

TDateTime TZorvRepo::GetLastModified(std::string_view url) {
  const std::lock_guard lock(mutex_);
  const std::string full_url = ResolveUrl(url);
  if (!IsFullUrl(full_url)) return {};
  const TProbeResult probe = ZorvWget_Try(full_url, RequestSettings(true));
  return probe ? probe.response.LastModified().value_or(TDateTime()) : TDateTime();
}

bool TZorvRepo::FileIsNewerOrDifferentOnServer(std::string_view url, const std::string& local_file) {
  const std::lock_guard lock(mutex_);
  const TLogScope scope(DefaultLog(), "FileIsNewerOrDifferentOnServer % %", MaskUrlPassword(url), local_file);
  const std::optional<TFileStatus> local = FileStatus(local_file);
  if (!local || local->kind != TFileKind::File) return true;
  const std::string full_url = url == kPackagesName ? GetPackagesIndexURL() : ResolveUrl(url);
  if (!IsFullUrl(full_url)) return true;
  if (IsFileUrl(full_url)) {
    return AreApart(FileStatus(FileUrlToPath(full_url)).value_or(TFileStatus()).modified, local->modified);
  }
  THttpSettings http = RequestSettings(true);
  http.on_proxy_authorization = http_.on_proxy_authorization;
  const TProbeResult probe = ZorvWget_Try(full_url, http);
  return !probe || AreApart(probe.response.LastModified().value_or(TDateTime()), local->modified) ||
         probe.response.content_length != local->size;
}

std::string TZorvRepo::GetPackagesIndexURL() {
  const std::lock_guard lock(mutex_);
  const std::string& alternate = settings_.alternate_packages_index_url;
  return alternate.empty() ? JoinUrl({GetRepoURL(), kPackagesName}) : alternate;
}

}  // namespace zorv

#include "base/format.h"
#include "common/base_dir.h"
#include "common/ini_file.h"
#include "common/log.h"
#include "common/names.h"
#include "crypto/digest.h"
#include "net/url_names.h"
#include "packages/repo/repo.h"

namespace zorv {
namespace {

std::string DefaultName(std::string_view url) {
  if (!IsFileUrl(url)) return UrlToCacheDirName(url);
  return MakeSafeFileName(StrJoin(StrSplit(ReplaceAll(url, "\\", "/"), "/"), "-"));
}

// After a change to one of these, the loaded index may be another repository's or judged by other rules.
auto IndexSettings(const TRepoSettings& s) {
  return std::tie(s.repo_url, s.alternate_packages_index_url, s.name, s.local_root_path, s.public_certs_dir,
                  s.client_private_key, s.spn_domain, s.keep_untrusted);
}

// The first change to one of these after a load or a save drops the index too.
auto ConnectionSettings(const TRepoSettings& s) {
  return std::tie(s.repo_url, s.name, s.local_root_path, s.public_certs_dir, s.verify_cert,
                  s.client_certificate, s.client_private_key, s.timeout, s.head_timeout,
                  s.client_token.Reveal(), s.client_user, s.client_password, s.proxy_user, s.proxy_password);
}

auto AlternateSettings(const TRepoSettings& s) {
  return std::tie(s.alternate_packages_index_url, s.alternate_import_endpoint, s.alternate_status_endpoint,
                  s.alternate_auth_token.Reveal());
}

}  // namespace

TZorvRepo::TZorvRepo(std::string_view repo_url, bool keep_untrusted) {
  Apply({.keep_untrusted = keep_untrusted, .repo_url = std::string(repo_url)});
  modified_ = false;
}

TZorvRepo::~TZorvRepo() {
  try {
    CleanupPackagesCache();
  } catch (const EError& error) {
    DefaultLog().Log(sllWarning, "Unable to clean the packages cache: %", error.what());
  }
}

TRepoSettings TZorvRepo::Settings() {
  const std::lock_guard lock(mutex_);
  return settings_;
}

void TZorvRepo::Configure(const std::function<void(TRepoSettings&)>& change) {
  const std::lock_guard lock(mutex_);
  TRepoSettings settings = settings_;
  change(settings);
  Apply(std::move(settings));
}

void TZorvRepo::Apply(TRepoSettings settings) {
  settings.repo_url.erase(settings.repo_url.find_last_not_of('/') + 1);
  if (on_get_signers_ca_ && !settings.public_certs_dir.empty() &&
      settings.public_certs_dir != settings_.public_certs_dir) {
    throw EError(
        Format("Programming error. TZorvrepo %: Can not set SignersCABundlePath=% as there is Callback "
               "to get SignerCA",
               MaskUrlPassword(GetRepoURL()), settings.public_certs_dir));
  }
  const bool index = IndexSettings(settings) != IndexSettings(settings_);
  const bool connection = ConnectionSettings(settings) != ConnectionSettings(settings_);
  const bool alternate = AlternateSettings(settings) != AlternateSettings(settings_);
  const bool proxy = settings.http_proxy != settings_.http_proxy;
  settings_ = std::move(settings);
  if (proxy) http_.proxy = settings_.http_proxy;
  if (index) InvalidateIndex();
  if (connection) SetModified(true);
  if (alternate) modified_ = true;
}

void TZorvRepo::SetModified(bool modified) {
  const std::lock_guard lock(mutex_);
  if (!std::exchange(modified_, modified) && modified) InvalidateIndex();
}

void TZorvRepo::LoadFromIni(const std::string& path, std::string section, bool reset) {
  LoadFromIni(THyxInifiles(path), path, std::move(section), reset);
}

void TZorvRepo::LoadFromIni(const THyxInifiles& ini, const std::string& path, std::string section,
                            bool reset) {
  const std::lock_guard lock(mutex_);
  if (reset) {
    Apply({settings_.name, settings_.local_root_path, settings_.keep_untrusted,
           settings_.alternate_auth_token});
  }
  if (section.empty()) section = GetName();
  if (!section.empty()) Configure([&](TRepoSettings& settings) { settings.LoadFromIni(ini, path, section); });
  http_.proxy = settings_.http_proxy;
  modified_ = false;
}

TRepoSettings TZorvRepo::EffectiveSettings() const {
  TRepoSettings settings = settings_;
  settings.http_proxy = http_.proxy;
  return settings;
}

void TZorvRepo::SaveToIni(const std::string& path, std::string section) {
  const std::lock_guard lock(mutex_);
  if (section.empty()) section = GetName();
  if (section.empty()) throw EError("Unable to save Repo settings, Section parameter is empty");
  EffectiveSettings().SaveToIni(path, section);
  modified_ = false;
}

TJson TZorvRepo::SaveToJson() {
  const std::lock_guard lock(mutex_);
  GetName();
  return EffectiveSettings().AsJson();
}

std::string TZorvRepo::GetRepoURL() {
  const std::lock_guard lock(mutex_);
  std::string url = settings_.repo_url, proxy = settings_.http_proxy;
  const bool chosen = on_get_repo_url_ && on_get_repo_url_(*this, url, proxy);
  http_.proxy = chosen ? proxy : settings_.http_proxy;
  return chosen ? url : settings_.repo_url;
}

void TZorvRepo::SetOnGetSignersCA(TOnGetSignersCA handler) {
  const std::lock_guard lock(mutex_);
  on_get_signers_ca_ = std::move(handler);
  signers_.reset();
}

std::string TZorvRepo::GetName() {
  const std::lock_guard lock(mutex_);
  if (settings_.name.empty() && !settings_.repo_url.empty()) settings_.name = DefaultName(settings_.repo_url);
  return settings_.name;
}

std::string TZorvRepo::GetLocalRootPath() {
  const std::lock_guard lock(mutex_);
  if (settings_.local_root_path.empty()) {
    const std::string name = settings_.repo_url.empty() ? "None" : DefaultName(settings_.repo_url);
    if (!IsSafeRelativePath(name)) {
      throw EError(
          Format("Default Repo name % is not safe enough to create a local cache root path with it", name));
    }
    settings_.local_root_path = JoinPath({GetUserAppConfigDir(), "cache", name});
  }
  return settings_.local_root_path;
}

THttpSettings TZorvRepo::GetHttpSettings() {
  const std::lock_guard lock(mutex_);
  THttpSettings http = http_;
  http.server_ca_bundle = settings_.verify_cert;
  http.client_certificate_path = settings_.client_certificate;
  http.client_private_key_path = settings_.client_private_key;
  http.timeout = std::chrono::milliseconds(settings_.timeout);
  http.spn_domain = settings_.spn_domain;
  return http;
}

void TZorvRepo::SetHttpSettings(const THttpSettings& http) {
  const std::lock_guard lock(mutex_);
  Configure([&](TRepoSettings& settings) {
    if (http.proxy != http_.proxy) settings.http_proxy = http.proxy;
    settings.verify_cert = http.server_ca_bundle;
    settings.client_certificate = http.client_certificate_path;
    settings.client_private_key = http.client_private_key_path;
    settings.timeout = static_cast<int32_t>(http.timeout.count());
    settings.spn_domain = http.spn_domain;
  });
  http_ = http;
}

// Empty without a session, a user or a server.
std::string TZorvRepo::SessionKey() {
  const std::string user = http_.session ? http_.session->GetUser() : "";
  const std::optional<TUri> uri = user.empty() ? std::nullopt : TUri::Parse(GetRepoURL());
  return uri ? Format("token_%_%", HexDigest(THashKind::Sha256, uri->Text()), user) : "";
}

TSecret TZorvRepo::GetSessionToken() {
  const std::string key = SessionKey();
  return key.empty() ? TSecret() : http_.session->GetPassword(key).value_or(TSecret());
}

void TZorvRepo::SetToken(const TSecret& token) {
  const std::string key = SessionKey();
  if (key.empty()) return;
  token.Empty() ? http_.session->RemovePassword(key) : http_.session->SetPassword(key, token);
}

}  // namespace zorv

#include "clients/server/server.h"

#include "common/temp_files.h"
#include "net/url_names.h"
#include "platform/files.h"

namespace zorv {
namespace {

std::string IfItExists(const std::string& path) { return FileExists(path) ? path : ""; }

// What an open connection depends on.
auto ConnectionSettings(const TZorvServerSettings& settings) {
  return std::tie(settings.url, settings.http_proxy, settings.ca_bundle, settings.client_certificate,
                  settings.client_private_key);
}

}  // namespace

TZorvServer::~TZorvServer() {
  if (!temp_dir_.empty()) RemoveTree(temp_dir_);
}

void TZorvServer::SetSettings(TZorvServerSettings settings) {
  const std::lock_guard lock(request_lock_);
  settings.url = WithoutTrailingSlashes(settings.url);
  if (ConnectionSettings(settings) != ConnectionSettings(settings_)) client_stale_ = true;
  if (settings.url != settings_.url) {
    // All that the old server said or allowed stays with it.
    server_uuid_.clear();
    global_config_ = {};
    password_validator_ = {};
    login_ = {};
    user_acls_ = {};
    anonymous_token_ = {};
    repo_.reset();
    reachable_ = false;
    pinged_at_.reset();
  }
  settings_ = std::move(settings);
}

void TZorvServer::SetZorvServerURL(std::string_view url) {
  TZorvServerSettings settings = settings_;
  settings.url = url;
  SetSettings(std::move(settings));
}

void TZorvServer::SetClientCertificate(std::string certificate_path, std::string key_path) {
  TZorvServerSettings settings = settings_;
  settings.client_certificate = std::move(certificate_path);
  settings.client_private_key = std::move(key_path);
  SetSettings(std::move(settings));
}

void TZorvServer::LoadFromIni(const std::string& path, std::string_view section, bool reset_first) {
  if (section.empty()) section = "global";
  TZorvServerSettings settings = settings_;
  if (reset_first) settings = {.keep_alive_ms = settings_.keep_alive_ms};
  settings.LoadFromIni(path, section);
  SetSettings(std::move(settings));
  ini_file_name_ = path;
  ini_section_ = section;
  repo_.reset();
}

void TZorvServer::SaveToIni(const std::string& path, std::string_view section) const {
  if (section.empty()) section = ini_section_;
  settings_.SaveToIni(path.empty() ? ini_file_name_ : path, section.empty() ? "global" : section);
}

void TZorvServer::LoadFromJson(const TJson& document, std::string_view section, bool reset_first) {
  TZorvServerSettings settings = settings_;
  if (reset_first) {
    settings = {.ca_bundle = "",
                .keep_alive_ms = settings_.keep_alive_ms,
                .spn_domain = settings_.spn_domain,
                .enabled = settings_.enabled};
  }
  settings.LoadFromJson(document, section, [this] { return GetPrivateTempDir(); });
  SetSettings(std::move(settings));
  repo_.reset();
}

TJson TZorvServer::SaveToJson() const {
  return TJsonObject{{"name", GetServerName()},
                     {"zorv_server", settings_.url},
                     {"verify_cert", settings_.ca_bundle},
                     {"spn_domain", settings_.spn_domain},
                     {"client_certificate", settings_.client_certificate},
                     {"client_private_key", settings_.client_private_key},
                     {"http_proxy", settings_.http_proxy},
                     {"timeout", settings_.timeout_ms},
                     {"http_keep_alive_ms", settings_.keep_alive_ms},
                     {"enabled", settings_.enabled}};
}

void TZorvServer::Assign(const TZorvServer& source) {
  auto own_listener = std::move(events.on_acls_changed);
  events = source.events;
  events.on_acls_changed = std::move(own_listener);
  session_ = source.session_;
  user_ = source.user_;
  client_app_name_ = source.client_app_name_;

  TZorvServerSettings settings = source.settings_;
  settings.client_certificate = source.GetClientCertificatePath();
  settings.client_private_key = source.GetClientPrivateKeyPath();
  settings.enabled = settings_.enabled;
  SetSettings(std::move(settings));
  anonymous_token_ = source.anonymous_token_;  // which is for the server just taken over
  client_stale_ = true;
  repo_.reset();
}

std::string TZorvServer::GetServerName() const { return ServerUrlToKey(settings_.url); }

std::string TZorvServer::GetClientCertificatePath() const {
  const std::string& configured = settings_.client_certificate;
  return IfItExists(configured.empty() ? TempCertificate(user_).CertificatePath() : configured);
}

std::string TZorvServer::GetClientPrivateKeyPath() const {
  const std::string& configured = settings_.client_private_key;
  return IfItExists(configured.empty() ? TempCertificate(user_).KeyPath() : configured);
}

THttpSettings TZorvServer::GetHttpSettings() {
  return {.proxy = settings_.http_proxy,
          .server_ca_bundle = settings_.ca_bundle,
          .session = session_,
          .client_certificate_path = GetClientCertificatePath(),
          .client_private_key_path = GetClientPrivateKeyPath(),
          .timeout = std::chrono::milliseconds(settings_.timeout_ms),
          .spn_domain = settings_.spn_domain,
          .on_authorization = events.on_authorization,
          .on_private_key_password = events.on_private_key_password,
          .on_bad_private_key_password = events.on_bad_private_key_password};
}

void TZorvServer::SetHttpSettings(const THttpSettings& http) {
  if (http.session) {
    auto session = std::dynamic_pointer_cast<TZorvServerSession>(http.session);
    if (!session) throw EError("The session is not that of a management server");
    SetSession(std::move(session));
  }
  TZorvServerSettings settings = settings_;
  settings.http_proxy = http.proxy;
  settings.ca_bundle = http.server_ca_bundle;
  settings.client_certificate = http.client_certificate_path;
  settings.client_private_key = http.client_private_key_path;
  settings.timeout_ms = static_cast<int32_t>(http.timeout.count());
  settings.spn_domain = http.spn_domain;
  SetSettings(std::move(settings));
  events.on_authorization = http.on_authorization;
  events.on_private_key_password = http.on_private_key_password;
  events.on_bad_private_key_password = http.on_bad_private_key_password;
}

std::string TZorvServer::GetPrivateTempDir() {
  if (temp_dir_.empty()) temp_dir_ = NewTempPath({.remove_at_exit = true, .create_folder = true});
  return temp_dir_;
}

}  // namespace zorv

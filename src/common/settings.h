#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/date_time.h"
#include "base/json.h"
#include "base/secret.h"
#include "common/peer_cache_settings.h"

namespace zorv {

// The agent's settings. Fields are named as their keys in the settings file.
struct TZorvSettings {
  // The defaults, with the folders inside the base directory as it is now.
  TZorvSettings();

  void SetDefaults() { *this = TZorvSettings(); }
  // The defaults, then section "global", then the named one. No path means GetZorvConfigFileName().
  // A file that cannot be read raises and changes nothing.
  void LoadFromIniFile(const std::string& path, std::string_view section = "global");
  TJson AsJson() const;

  std::string file_name;
  TDateTime file_date;
  std::string section_name;

  int32_t zorvservice_port = 8088;
  int32_t zorvservice_timeout = 10;
  int32_t zorvservice_poll_timeout = 50;
  int32_t zorvservice_keep_alive_ms = 60000;
  int32_t http_keep_alive_ms = 2000;
  std::string service_auth_type = "filetoken";
  bool disable_tls = false;

  std::string repo_url;
  std::string zorv_server;
  std::string verify_cert;
  std::string http_proxy;
  bool use_http_proxy_for_repo = false;
  bool use_http_proxy_for_server = false;
  bool use_fqdn_as_uuid = false;
  bool use_kerberos = false;
  std::string wivu_url;
  std::string store_packages_list_url;

  TStrings locales;
  TStrings maturities = {"PROD"};
  TStrings custom_tags;
  TStrings packages_whitelist;
  TStrings packages_blacklist;
  bool use_hostpackages = true;
  bool uninstall_allowed = true;

  std::string default_package_prefix;
  std::string default_maturity = "PROD";
  std::string default_sources_root = R"(C:\zorvdev)";
  std::string editor_for_packages;

  std::string packages_cache_dir;
  std::string configurations_dir;  // has no key
  std::string public_dir;
  std::string private_dir;
  std::string public_certs_dir;

  std::string personal_certificate_path;
  std::string client_certificate;
  std::string client_private_key;
  std::string default_ca_key_path;
  std::string default_ca_cert_path;

  bool peercache_enable = false;
  bool peercache_server_enable = true;
  TSecret peercache_secret;  // without one, the peer cache does not start
  std::string loglevel_peercache;
  THttpPeerCacheSettings peercache_settings;
};

// A copy of the process-wide settings, which any thread may take. They are the defaults until they are set.
TZorvSettings ZorvSettings();
void SetZorvSettings(TZorvSettings settings);

}  // namespace zorv

/*
 * Builds the agent's settings from defaults and an ini file, and hands out copies of a
 * process-wide set under a mutex. LoadFromIniFile passes a fresh object through ReadSection for
 * "global" and, when another section is named, once more for that one. The field's type decides
 * how a value is parsed, and the present value is the fallback, so the second pass overlays the
 * first. Loading does not publish anything: ZorvSettings gives the result only after
 * SetZorvSettings.
 */
#include "common/settings.h"

#include <mutex>
#include <optional>

#include "base/json_text.h"
#include "base/owners.h"
#include "base/string_lists.h"
#include "common/base_dir.h"
#include "common/ini_file.h"
#include "common/log.h"
#include "platform/account.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

// Guards `process_settings`, which stays empty until the first call of ZorvSettings or
// SetZorvSettings.
TImmortal<std::mutex> process_settings_mutex;
TImmortal<std::optional<TZorvSettings>> process_settings;

// Reads keys into fields. A key that the section lacks leaves its field alone.
struct TSectionReader {
  void operator()(std::string_view key, std::string& text) const {
    // The current text is the fallback, which is how a value from "global" shows through a named
    // section.
    text = ini.ReadString(section, key, text);
  }
  void operator()(std::string_view key, bool& flag) const { flag = ini.ReadBool(section, key, flag); }
  void operator()(std::string_view key, int32_t& number) const {
    number = ini.ReadInteger(section, key, number);
  }
  void operator()(std::string_view key, uint32_t& number) const {
    // Text that does not parse as a uint32_t also leaves the number as it was.
    number = ParseInteger<uint32_t>(ini.ReadString(section, key)).value_or(number);
  }
  void operator()(std::string_view key, TSecret& secret) const {
    secret = TSecret(ini.ReadString(section, key, secret.Reveal()));
  }
  void operator()(std::string_view key, TStrings& list) const {
    // Without this check a missing key would overwrite the list inherited from "global" or from
    // the defaults.
    if (!ini.ValueExists(section, key)) return;
    // Split returns views into this string, so it has to live until the items are copied into the
    // list.
    const std::string text = ini.ReadString(section, key);
    const std::vector<std::string_view> items = Split(text, ",");
    // Replaces the whole list: "a,b" read over an inherited "c" gives a and b, without c.
    list.assign(items.begin(), items.end());
  }

  // For the keys that a named section does not inherit from "global".
  template <class T>
  void Afresh(std::string_view key, T& field) const {
    // Clearing the field first takes away the fallback. If "global" sets http_proxy and the named
    // section lacks it, the proxy ends up empty.
    field = T();
    (*this)(key, field);
  }

  // Held by reference, so the ini object must outlive the reader.
  const THyxInifiles& ini;
  std::string_view section;
};

// Unless the server's URL is that of the repository itself, the repository lies below it.
std::string RepositoryOfServer(std::string_view server) {
  // The scheme is cut off first; otherwise the split at "/" would take "https:" for the host. An
  // empty server has an empty host and so gives no repository.
  const auto [host, address] =
      SplitOnce(Contains(server, "://") ? SplitOnce(server, "://").second : server, "/");
  return host.empty() || address == "zorv" ? "" : JoinUrl({server, "zorv"});
}

void ReadConnections(const TSectionReader& read, TZorvSettings& settings) {
  read("zorvservice_port", settings.zorvservice_port);
  read("zorvservice_timeout", settings.zorvservice_timeout);
  read("zorvservice_poll_timeout", settings.zorvservice_poll_timeout);
  read("zorvservice_keep_alive_ms", settings.zorvservice_keep_alive_ms);
  read("http_keep_alive_ms", settings.http_keep_alive_ms);
  read("service_auth_type", settings.service_auth_type);
  read("disable_tls", settings.disable_tls);
  read("repo_url", settings.repo_url);
  read("zorv_server", settings.zorv_server);
  // Needs zorv_server, so it follows that read. A repo_url that is already set wins over the
  // derived one.
  if (settings.repo_url.empty()) settings.repo_url = RepositoryOfServer(settings.zorv_server);
  read("verify_cert", settings.verify_cert);
  read.Afresh("http_proxy", settings.http_proxy);
  read.Afresh("use_http_proxy_for_repo", settings.use_http_proxy_for_repo);
  read.Afresh("use_http_proxy_for_server", settings.use_http_proxy_for_server);
  read("use_fqdn_as_uuid", settings.use_fqdn_as_uuid);
  read("use_kerberos", settings.use_kerberos);
  read("wivu_url", settings.wivu_url);
  read("store_packages_list_url", settings.store_packages_list_url);
}

void ReadPackages(const TSectionReader& read, TZorvSettings& settings) {
  read("locales", settings.locales);
  read("maturities", settings.maturities);
  // Runs after the read, which replaces the list: "DEV" in the file still ends up with PROD beside
  // it.
  StrArrayAppend(settings.maturities, "PROD", true);
  read("custom_tags", settings.custom_tags);
  read("packages_whitelist", settings.packages_whitelist);
  read("packages_blacklist", settings.packages_blacklist);
  read("use_hostpackages", settings.use_hostpackages);
  read("uninstall_allowed", settings.uninstall_allowed);
  read.Afresh("default_package_prefix", settings.default_package_prefix);
  read("default_maturity", settings.default_maturity);
  // Catches a key that is present but has no value.
  if (settings.default_maturity.empty()) settings.default_maturity = "PROD";
  read("default_sources_root", settings.default_sources_root);
  read.Afresh("editor_for_packages", settings.editor_for_packages);
}

void ReadPaths(const TSectionReader& read, TZorvSettings& settings) {
  read("packages_cache_dir", settings.packages_cache_dir);
  read("public_dir", settings.public_dir);
  read("private_dir", settings.private_dir);
  read("public_certs_dir", settings.public_certs_dir);
  read("personal_certificate_path", settings.personal_certificate_path);
  read("client_certificate", settings.client_certificate);
  read("client_private_key", settings.client_private_key);
  read.Afresh("default_ca_key_path", settings.default_ca_key_path);
  read.Afresh("default_ca_cert_path", settings.default_ca_cert_path);
}

void ReadPeerCache(const TSectionReader& read, TZorvSettings& settings) {
  read("peercache_enable", settings.peercache_enable);
  read("peercache_server_enable", settings.peercache_server_enable);
  read("peercache_secret", settings.peercache_secret);
  read("loglevel_peercache", settings.loglevel_peercache);

  THttpPeerCacheSettings& peers = settings.peercache_settings;
  // Stands for a missing key, so that its absence is not logged as a bad format.
  std::string json = "{}";
  read("peercache_settings", json);
  if (!peers.LoadFromJson(TryParseJson(json).value_or(TJson()))) {
    DefaultLog().Log(sllError, "Bad format for peercache_settings in inifile, ignoring");
  }
  // These keys are read after the JSON, so they override the same fields set there.
  read("peercache_interface_name", peers.interface_name);
  read("peercache_port", peers.port);
  read("peercache_broadcast_timeout_ms", peers.broadcast_timeout_ms);
  read("peercache_cache_temp_max_mb", peers.cache_temp_max_mb);
  read("peercache_cache_temp_max_min", peers.cache_temp_max_min);
  read("peercache_limit_mb_per_sec", peers.limit_mb_per_sec);
  read("peercache_reject_instable_peers_min", peers.reject_instable_peers_min);
  // Set last, so both folders follow packages_cache_dir whatever the JSON says.
  peers.cache_perm_path = JoinPath({settings.packages_cache_dir, "permanent"});
  peers.cache_temp_path = JoinPath({settings.packages_cache_dir, "temp"});
}

// ReadPaths has to run before ReadPeerCache, which builds its cache folders from
// packages_cache_dir. With the old order reversed, a cache folder set in the same section would
// not reach them.
void ReadSection(const TSectionReader& read, TZorvSettings& settings) {
  ReadConnections(read, settings);
  ReadPackages(read, settings);
  ReadPaths(read, settings);
  ReadPeerCache(read, settings);
}

}  // namespace

TZorvSettings::TZorvSettings()
    : locales{UserLanguage()},
      peercache_settings{.options = {pcoTryLastPeer, pcoTryAllPeers, pcoNoBanIP, pcoSelfSignedHttps,
                                     pcoVerboseLog, pcoHttpDirect},
                         .limit_mb_per_sec = 30,
                         .broadcast_timeout_ms = 200,
                         .broadcast_max_responses = 100,
                         .cache_temp_max_mb = 10000,
                         .cache_temp_max_min = 11520} {
  // The folders come from one call, so they share the same base.
  const std::string base_dir = GetZorvBaseDir();
  packages_cache_dir = JoinPath({base_dir, "cache"});
  configurations_dir = JoinPath({base_dir, "conf.d"});
  public_dir = JoinPath({base_dir, "public"});
  private_dir = JoinPath({base_dir, "private"});
  public_certs_dir = JoinPath({base_dir, "ssl"});
}

void TZorvSettings::LoadFromIniFile(const std::string& path, std::string_view section) {
  // Everything is read into this local object. An exception on the way leaves *this untouched, and
  // values from an earlier load do not linger.
  TZorvSettings loaded;
  loaded.file_name = path.empty() ? GetZorvConfigFileName() : path;
  loaded.section_name = section;
  const THyxInifiles ini(loaded.file_name);
  ReadSection({ini, "global"}, loaded);
  // Skipped for "global", which has just been read.
  if (section != "global") ReadSection({ini, section}, loaded);
  // Waits until both sections are read, since the named one may change the flag and the option is
  // only ever added here.
  if (!loaded.peercache_server_enable) loaded.peercache_settings.options.Add(pcoNoServer);
  // Without a status, file_date keeps its default value.
  if (const auto status = FileStatus(loaded.file_name)) loaded.file_date = status->modified;
  *this = std::move(loaded);
}

TJson TZorvSettings::AsJson() const {
  // A copy, so that custom_tags does not gain another "windows" with each call. The result holds a
  // chosen part of the fields: repo_url and peercache_secret, for example, have no entry of their
  // own, and a new field appears only once it is listed below.
  TStrings tags = custom_tags;
  tags.emplace_back("windows");
  // Callers rely on these names, the odd ones too.
  return TJsonObject{
      {"ZorvservicePort", zorvservice_port},
      {"ZorvserviceTimeout", zorvservice_timeout},
      {"ZorvservicePollTimeout", zorvservice_poll_timeout},
      {"ZorvserviceKeepAliveMS", zorvservice_keep_alive_ms},
      {"HttpKeepAliveMS", http_keep_alive_ms},
      {"HttpProxy", http_proxy},
      {"UseProxyForRepo", use_http_proxy_for_repo},
      {"UseProxyForServer", use_http_proxy_for_server},
      {"DefaultPackagePrefix", default_package_prefix},
      {"DefaultMaturity", default_maturity},
      {"DefaultSourcesRoot", default_sources_root},
      {"public_certs_dir", public_certs_dir},
      {"PublicDir", public_dir},
      {"PrivateDir", private_dir},
      {"PackagesCacheDir", packages_cache_dir},
      {"ZorvPersonalCertificatePath", personal_certificate_path},
      {"ZorvClientCertFilename", client_certificate},
      {"ZorvClientKeyFilename", client_private_key},
      {"ZorvCAKeyFilename", default_ca_key_path},
      {"ZorvCACertFilename", default_ca_cert_path},
      {"EditorForPackages", editor_for_packages},
      {"WivuURL", wivu_url},
      {"StorePackagesUrl", store_packages_list_url},
      {"ServiceAuthType", service_auth_type},
      {"ReleasesUrl ", ""},
      {"ReleasedAgentsUrl", ""},
      {"UseKerberos", use_kerberos},
      {"UseFQDNAsUUID", use_fqdn_as_uuid},
      {"UninstallAllowed", uninstall_allowed},
      {"DisableTLS", disable_tls},
      {"PeercacheEnable", peercache_enable},
      {"PeerCacheServerEnable", peercache_server_enable},
      {"PeercacheSettings", peercache_settings.AsJson()},
      {"Tags", tags},
  };
}

TZorvSettings ZorvSettings() {
  const std::lock_guard lock(*process_settings_mutex);
  // The first call builds the defaults and keeps them, so later calls return those same values
  // even if the base directory changes. That happens with the mutex held, and std::mutex is not
  // recursive, so the constructor must not reach ZorvSettings. The returned copy is made before
  // the lock is released.
  return *process_settings ? **process_settings : process_settings->emplace();
}

// Replaces the whole set. Copies handed out earlier keep their old values, so a caller that wants
// the new ones must call ZorvSettings again.
void SetZorvSettings(TZorvSettings settings) {
  const std::lock_guard lock(*process_settings_mutex);
  *process_settings = std::move(settings);
}

}  // namespace zorv

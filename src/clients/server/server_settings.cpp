#include "clients/server/server_settings.h"

#include "common/ini_file.h"
#include "common/log.h"
#include "crypto/ca_bundle.h"
#include "crypto/verify_cert.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr char kGlobal[] = "global";

// Small values are seconds, as they are to the repositories, which read the same key.
int32_t ReadTimeout(const THyxInifiles& ini, std::string_view section, int32_t fallback) {
  const int32_t value = ini.ReadInteger(section, "timeout", -1);
  if (value < 0) return fallback;
  return value < 11 ? value * 1000 : value;
}

std::string WriteServerCertificate(const std::string& private_folder, std::string_view name,
                                   std::string_view pem) {
  const std::string folder = JoinPath({private_folder, "server"});
  try {
    EnsureFolder(folder);
  } catch (const ESystemError& error) {
    throw EZorvException(error.what());
  }
  name = FileName(name);
  std::string path = JoinPath({folder, Format(name.ends_with(".crt") ? "%" : "%.crt", name)});
  try {
    StringToFile(path, pem);
  } catch (const ESystemError& error) {
    DefaultLog().Log(sllWarning, "%", error.what());
  }
  return path;
}

}  // namespace

std::string WithoutTrailingSlashes(std::string_view url) {
  return std::string(url.substr(0, url.find_last_not_of('/') + 1));
}

void TZorvServerSettings::LoadFromIni(const std::string& path, std::string_view section) {
  const THyxInifiles ini(path);
  url = ini.ReadString(section, "zorv_server", url);
  for (const std::string_view source : {std::string_view(kGlobal), section}) {
    http_proxy = ini.ReadString(source, "http_proxy", http_proxy);
    ca_bundle = ini.ReadString(source, "verify_cert", ca_bundle);
    timeout_ms = ReadTimeout(ini, source, timeout_ms);
    keep_alive_ms = ini.ReadInteger(source, "http_keep_alive_ms", keep_alive_ms);
  }
  if (!ini.ReadBool(section, "use_http_proxy_for_server", false)) http_proxy.clear();
  client_certificate = ini.ReadString(section, "client_certificate");
  client_private_key = ini.ReadString(section, "client_private_key");
  enabled = ini.ReadBool(section, "enabled", true);
  spn_domain = ini.ReadString(section, "spn_domain");
}

void TZorvServerSettings::SaveToIni(const std::string& path, std::string_view section) const {
  const TZorvServerSettings defaults;
  ChangeIniFile(path, [&](THyxInifiles& ini) {
    if (WithoutTrailingSlashes(ini.ReadString(section, "zorv_server")) != url)
      ini.WriteString(section, "zorv_server", url);
    if (!http_proxy.empty()) IniWriteStringIfChanged(ini, section, "http_proxy", http_proxy);
    IniWriteBoolIfChanged(ini, section, "use_http_proxy_for_server", !http_proxy.empty(), false);
    IniWriteStringIfChanged(ini, section, "verify_cert", ca_bundle, defaults.ca_bundle);
    if (ReadTimeout(ini, section, defaults.timeout_ms) != timeout_ms)
      ini.WriteInteger(section, "timeout", timeout_ms);
    IniWriteStringIfChanged(ini, section, "client_certificate", client_certificate);
    IniWriteStringIfChanged(ini, section, "client_private_key", client_private_key);
    IniWriteStringIfChanged(ini, section, "spn_domain", spn_domain);
  });
}

void TZorvServerSettings::LoadFromJson(const TJson& document, std::string_view section,
                                       const std::function<std::string()>& private_folder) {
  const TJsonObject& members = (section.empty() ? document : document[section]).Members();
  const auto read_text = [&](std::string_view key, std::string& field) {
    if (members.Has(key)) field = members[key].AsText();
  };
  const auto read_number = [&](std::string_view key, int32_t& field) {
    field = ParseInteger<int32_t>(members[key].AsText()).value_or(field);
  };
  read_text("zorv_server", url);
  read_text("http_proxy", http_proxy);
  if (!members["use_http_proxy_for_server"].AsBoolean().value_or(true)) http_proxy.clear();
  read_number("timeout", timeout_ms);
  read_number("http_keep_alive_ms", keep_alive_ms);
  read_text("client_certificate", client_certificate);
  read_text("client_private_key", client_private_key);
  read_text("spn_domain", spn_domain);

  if (!members.Has("verify_cert")) return;
  const std::string value = members["verify_cert"].AsText();
  if (IsFalseText(value)) {
    ca_bundle = "0";
  } else if (IsTrueText(value) || value == GetSystemCABundlePath()) {
    ca_bundle = "1";
  } else {
    ca_bundle =
        WriteServerCertificate(private_folder(), value, document["server_certificates"][value].AsText());
  }
}

}  // namespace zorv

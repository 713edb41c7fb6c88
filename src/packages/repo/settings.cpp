#include "packages/repo/settings.h"

#include "base/encoding.h"
#include "common/ini_file.h"
#include "common/log.h"
#include "crypto/data_protection.h"
#include "crypto/digest.h"
#include "platform/account.h"

namespace zorv {
namespace {

struct TTextKey {
  std::string_view name;
  std::string TRepoSettings::*field;
};

// In the order in which they are written, before and after "timeout".
constexpr TTextKey kCertificateKeys[] = {
    {"verify_cert", &TRepoSettings::verify_cert},
    {"public_certs_dir", &TRepoSettings::public_certs_dir},
    {"client_certificate", &TRepoSettings::client_certificate},
    {"client_private_key", &TRepoSettings::client_private_key},
};
constexpr TTextKey kAccessKeys[] = {
    {"client_user", &TRepoSettings::client_user},
    {"client_password", &TRepoSettings::client_password},
    {"proxy_user", &TRepoSettings::proxy_user},
    {"proxy_password", &TRepoSettings::proxy_password},
    {"spn_domain", &TRepoSettings::spn_domain},
    {"alternate_packages_index_url", &TRepoSettings::alternate_packages_index_url},
    {"alternate_import_endpoint", &TRepoSettings::alternate_import_endpoint},
    {"alternate_status_endpoint", &TRepoSettings::alternate_status_endpoint},
};

int32_t ReadTimeout(const THyxInifiles& ini, const std::string& path, std::string_view section,
                    std::string_view key, int32_t current) {
  const auto stored = [&](const THyxInifiles& file) {
    return file.ReadInteger(section, key, file.ReadInteger("global", key, current));
  };
  const int32_t value = stored(ini);
  if (value >= 11) return value;
  const auto milliseconds = static_cast<int32_t>(std::max<int64_t>(value * int64_t{1000}, INT32_MIN));
  try {
    // Unless another writer has set it meanwhile.
    ChangeIniFile(path, [&](THyxInifiles& file) {
      if (stored(file) == value) file.WriteInteger(section, key, milliseconds);
    });
  } catch (const EError& error) {
    // Most accounts may only read the settings file.
    DefaultLog().Log(sllDebug, "Unable to write % back: %", key, error.what());
  }
  return milliseconds;
}

std::string ApplicationSecret() { return HexDigest(THashKind::Sha256, GetCurrentUserLogin()); }

bool HoldsPassword(std::string_view field, const TSecret& password) {
  try {
    return RevealPassword(field).Reveal() == password.Reveal();
  } catch (const EError&) {
    return false;
  }
}

}  // namespace

void TRepoSettings::LoadFromIni(const std::string& path, std::string_view section) {
  LoadFromIni(THyxInifiles(path), path, section);
}

void TRepoSettings::LoadFromIni(const THyxInifiles& ini, const std::string& path, std::string_view section) {
  const auto read = [&](const TTextKey& key) {
    this->*key.field = ini.ReadString(section, key.name, this->*key.field);
  };
  read({"repo_url", &TRepoSettings::repo_url});
  std::ranges::for_each(kCertificateKeys, read);
  std::ranges::for_each(kAccessKeys, read);
  const bool use_proxy = ini.ValueExists(section, "use_http_proxy_for_repo")
                             ? ini.ReadBool(section, "use_http_proxy_for_repo", false)
                             : !SameText(section, "global");
  http_proxy = use_proxy ? ini.ReadString(section, "http_proxy") : "";
  client_token = TSecret(ini.ReadString(section, "client_token", client_token.Reveal()));
  timeout = ReadTimeout(ini, path, section, "timeout", timeout);
  head_timeout = ReadTimeout(ini, path, section, "head_timeout", head_timeout);
}

void TRepoSettings::SaveToIni(const std::string& path, std::string_view section) const {
  ChangeIniFile(path, [&](THyxInifiles& ini) {
    const auto write = [&](const TTextKey& key) {
      IniWriteStringIfChanged(ini, section, key.name, this->*key.field);
    };
    write({"repo_url", &TRepoSettings::repo_url});
    write({"http_proxy", &TRepoSettings::http_proxy});
    IniWriteBoolIfChanged(ini, section, "use_http_proxy_for_repo", !http_proxy.empty(), false);
    std::ranges::for_each(kCertificateKeys, write);
    IniWriteIntegerIfChanged(ini, section, "timeout", timeout, TRepoSettings().timeout);
    std::ranges::for_each(kAccessKeys, write);
  });
}

TJson TRepoSettings::AsJson() const {
  return TJsonObject{{"name", name},
                     {"repo_url", repo_url},
                     {"verify_cert", verify_cert},
                     {"client_certificate", client_certificate},
                     {"client_private_key", client_private_key},
                     {"http_proxy", http_proxy},
                     {"local_root_path", local_root_path},
                     {"public_certs_dir", public_certs_dir},
                     {"timeout", timeout},
                     {"client_user", client_user},
                     {"proxy_user", proxy_user},
                     {"spn_domain", spn_domain},
                     {"alternate_packages_index_url", alternate_packages_index_url},
                     {"alternate_import_endpoint", alternate_import_endpoint},
                     {"alternate_status_endpoint", alternate_status_endpoint}};
}

void ProtectPassword(std::string& field, const TSecret& password) {
  if (HoldsPassword(field, password)) return;
  field = password.Empty() ? "" : ToBase64(ProtectForCurrentUser(password.Reveal(), ApplicationSecret()));
}

TSecret RevealPassword(std::string_view field) {
  if (field.empty()) return {};
  return UnprotectForCurrentUser(FromBase64(field).value_or(""), ApplicationSecret());
}

}  // namespace zorv

#include "clients/openid/openid_settings.h"

#include <variant>

#include "base/format.h"
#include "base/json_text.h"
#include "base/owners.h"
#include "common/ini_file.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

using TText = std::string TOpenIdSettings::*;
using TSecretText = TSecret TOpenIdSettings::*;
using TNumber = int32_t TOpenIdSettings::*;

struct TSetting {
  std::string_view name;
  std::variant<TText, TSecretText, TNumber> field;
};

constexpr TSetting kSettings[] = {
    {"scope", &TOpenIdSettings::scope},
    {"issuer", &TOpenIdSettings::issuer},
    {"redirect_uri", &TOpenIdSettings::redirect_uri},
    {"username_key", &TOpenIdSettings::username_key},
    {"authorization_endpoint", &TOpenIdSettings::authorization_endpoint},
    {"token_endpoint", &TOpenIdSettings::token_endpoint},
    {"userinfo_endpoint", &TOpenIdSettings::userinfo_endpoint},
    {"introspection_endpoint", &TOpenIdSettings::introspection_endpoint},
    {"end_session_endpoint", &TOpenIdSettings::end_session_endpoint},
    {"client_id", &TOpenIdSettings::client_id},
    {"client_secret", &TOpenIdSettings::client_secret},
    {"http_proxy", &TOpenIdSettings::http_proxy},
    {"verify_cert", &TOpenIdSettings::verify_cert},
    {"callback_timeout", &TOpenIdSettings::callback_timeout},
    {"useragent_message", &TOpenIdSettings::useragent_message},
};

const TSetting* FindSetting(std::string_view name) {
  const auto* found =
      std::ranges::find_if(kSettings, [&](const TSetting& row) { return SameText(row.name, name); });
  return found == std::end(kSettings) ? nullptr : found;
}

// False for a value that does not fit.
bool Store(TOpenIdSettings& settings, std::string_view name, const TJson& value) {
  const TSetting* setting = FindSetting(name);
  if (!setting) return true;
  return std::visit(
      TOverloaded{[&](TText field) { return settings.*field = value.AsText(), true; },
                  [&](TSecretText field) { return settings.*field = TSecret(value.AsText()), true; },
                  [&](TNumber field) {
                    const std::optional<int64_t> number = value.AsInteger();
                    if (!number || !std::in_range<int32_t>(*number)) return false;
                    return settings.*field = static_cast<int32_t>(*number), true;
                  }},
      setting->field);
}

TJson ReadIniSection(const std::string& path, std::string_view section) {
  const THyxInifiles ini(path);
  if (!ini.SectionExists(section)) return {};
  TJsonObject members;
  for (const TSetting& setting : kSettings) {
    if (ini.ValueExists(section, setting.name))
      members.Set(setting.name, ini.ReadString(section, setting.name));
  }
  return members;
}

TJson ReadSettingsFile(const std::string& path, std::string_view section) {
  const std::string_view extension = FileExtension(path);
  if (TextInListIgnoreCase(extension, {".json", ".jsonc", ".json5", ".hjson"}))
    return ParseJsonWithComments(FileToString(path));
  if (!SameText(extension, ".ini")) {
    TJson document = TryParseJson(FileToString(path)).value_or(TJson());
    if (document.IsObject()) return document;
  }
  return ReadIniSection(path, section);
}

}  // namespace

bool TOpenIdSettings::IsSetting(std::string_view name) { return FindSetting(name) != nullptr; }

TJson TOpenIdSettings::Get(std::string_view name) const {
  const TSetting* setting = FindSetting(name);
  if (!setting) return {};
  return std::visit(TOverloaded{[&](TSecretText field) { return TJson((this->*field).Reveal()); },
                                [&](auto field) { return TJson(this->*field); }},
                    setting->field);
}

void TOpenIdSettings::Set(std::string_view name, const TJson& value) {
  if (!Store(*this, name, value)) throw EConvertError(Format("% must be an integer", name));
}

void TOpenIdSettings::LoadFromJson(const TJsonObject& members) {
  for (const auto& [name, value] : members) Store(*this, name, value);
}

bool TOpenIdSettings::LoadFromFile(const std::string& path, std::string_view section) {
  try {
    const TJson document = ReadSettingsFile(path, section);
    LoadFromJson(document.Members());
    return document.IsObject();
  } catch (const EError&) {
    return false;
  }
}

}  // namespace zorv

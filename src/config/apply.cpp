#include <cmath>

#include "base/format.h"
#include "base/json_text.h"
#include "common/base_dir.h"
#include "common/ini_file.h"
#include "common/settings.h"
#include "config/certificate_files.h"
#include "config/json_config.h"
#include "crypto/digest.h"
#include "platform/find_files.h"

namespace zorv {
namespace {

using TSections = std::vector<TJsonMember>;

TSections SectionsOf(const TJsonObject& config) {
  TSections sections;
  for (const auto& [name, keys] : config) {
    if (IsSectionName(name)) sections.push_back({SameText(name, "reposync") ? "repo-sync" : name, keys});
  }
  return sections;
}

// Such a name or value would add keys or sections of its own. The message leaves values out: some are secret.
void CheckFitsIniFile(const TSections& sections) {
  for (const auto& [name, keys] : sections) {
    if (!IsOneLine(name) || Contains(name, "]")) {
      throw EError(Format("Unsafe section name % in config", JsonToText(name)));
    }
    for (const auto& [key, value] : keys.Members()) {
      if (!IsOneLine(key) || Contains(key, "=") || !IsOneLine(value.AsText())) {
        throw EError(Format("Unsafe key or value % in config section %", JsonToText(key), name));
      }
    }
  }
}

// Each fallback differs from the value, so that what is missing or does not read as its kind differs too.
bool ApplyValue(THyxInifiles& ini, std::string_view section, std::string_view key, const TJson& value) {
  if (value.IsNull()) {
    if (!ini.ValueExists(section, key)) return false;
    ini.DeleteKey(section, key);
  } else if (const bool* flag = value.If<bool>()) {
    if (ini.ReadBool(section, key, !*flag) == *flag) return false;
    ini.WriteBool(section, key, *flag);
  } else if (const int64_t* integer = value.If<int64_t>()) {
    if (ini.ReadInt64(section, key, ~*integer) == *integer) return false;
    ini.WriteInteger(section, key, *integer);
  } else if (const double* number = value.If<double>()) {
    if (ini.ReadFloat(section, key, NAN) == *number) return false;
    ini.WriteFloat(section, key, *number);
  } else {
    const std::string text = value.AsText();
    return IniWriteStringIfChanged(ini, section, key, text, text + "?");
  }
  return true;
}

bool EraseSections(THyxInifiles& ini, const TSections& sections) {
  bool changed = false;
  for (const TJsonMember& section : sections) {
    for (const std::string& name : {section.name, "default_" + section.name}) {
      changed |= ini.SectionExists(name);
      ini.EraseSection(name);
    }
  }
  return changed;
}

bool ApplySections(THyxInifiles& ini, const TSections& sections) {
  bool changed = false;
  for (const auto& [name, keys] : sections) {
    const std::string target = ini.SectionExists("default_" + name) ? "default_" + name : name;
    for (const auto& [key, value] : keys.Members()) changed |= ApplyValue(ini, target, key, value);
  }
  return changed;
}

}  // namespace

bool ApplyJsonConfigToIni(std::string_view json, const std::string& ini_path, bool clean_up) {
  TJson document = TryParseJson(json).value_or(TJson());
  TJsonObject* config = document.If<TJsonObject>();
  if (ini_path.empty() || !config) return false;
  CheckFitsIniFile(SectionsOf(*config));

  const std::string folder = ZorvSettings().public_certs_dir;
  const TStrings old_files = clean_up && !folder.empty() ? FindFiles(folder, "*.crt") : TStrings();
  const auto new_files = PlanCertificateFiles(
      *config, {folder}, {.ignore_case = true, .update = true, .doomed_files = old_files});

  const TSections sections = SectionsOf(*config);
  bool changed = false;
  // The last step that can raise: certificates are touched only once the settings are safe.
  ChangeIniFile(ini_path, [&](THyxInifiles& ini) {
    const bool erased = clean_up && EraseSections(ini, sections);
    const bool applied = ApplySections(ini, sections);
    changed = erased || applied;
  });

  const bool cleaned = clean_up && DeleteFiles(old_files) == old_files;
  WriteCertificateFiles(new_files);
  return changed || cleaned;
}

bool ApplyJsonConfigByName(std::string_view json_array, std::string_view name, std::string_view check_hash,
                           const std::string& ini_path, bool clean_up) {
  const TJson list = TryParseJson(json_array).value_or(TJson());
  if (!list.IsArray()) throw EError("Bad json data. Must be valid json array of dict");
  const auto text_of = [](const TJson& entry, std::string_view member) {
    return entry[SpellingOf(entry.Members(), member)].AsText();
  };
  const auto found = std::ranges::find_if(
      list.Items(), [&](const TJson& entry) { return entry.IsObject() && text_of(entry, "name") == name; });
  if (found == list.Items().end())
    throw EError(Format("Config name % not found in supplied json data.", name));

  const std::string content = text_of(*found, "content");
  const std::string hash = HexDigest(THashKind::Sha256, content);
  if (!check_hash.empty() && check_hash != hash) {
    throw EError(Format("Bad json data. Expected configuration hash: %, actual hash: %", check_hash, hash));
  }
  if (!TryParseJson(content)) throw EError("Bad json confug data. Must be valid json dict");
  return ApplyJsonConfigToIni(content, ini_path.empty() ? GetZorvConfigFileName() : ini_path, clean_up);
}

}  // namespace zorv

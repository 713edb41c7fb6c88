#include "base/json_text.h"
#include "common/base_dir.h"
#include "common/log.h"
#include "common/names.h"
#include "common/settings.h"
#include "config/certificate_files.h"
#include "config/json_config.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

void CheckName(std::string_view name) {
  if (!IsSafeFilename(name)) throw EError(Format("Unsafe config name %", name));
}

TCertificatePlace PlaceOf(std::string_view name, std::string folder = {}) {
  return {folder.empty() ? ZorvSettings().public_certs_dir : std::move(folder), std::string(name)};
}

TStrings InstalledCertificateFiles(std::string_view name) {
  const std::string path = JsonConfigFilePath(name);
  if (!FileExists(path)) return {};
  return CertificateFilesOf(TryParseJson(FileToString(path)).value_or(TJson()).Members(), PlaceOf(name));
}

// The service reloads its configurations when the settings file's date changes.
void TouchSettingsFile() {
  const std::string path = GetZorvConfigFileName();
  try {
    if (FileExists(path)) SetFileDateUtc(path, NowUtc());
  } catch (const ESystemError& error) {
    DefaultLog().Log(sllError, "%", error.what());
  }
}

void Normalize(TJsonObject& config, std::string_view name, int32_t priority) {
  if (config.Has("reposync")) {
    config.Set("repo-sync", config["reposync"].AsText());
    config.Remove("reposync");
  }
  if (priority >= 0) {
    config.Set("priority", priority);
  } else if (name == "default" && !config.Has("priority")) {
    config.Set("priority", 0);
  }
}

bool WriteConfigFile(const std::string& path, const TJsonObject& config) {
  try {
    EnsureFolder(std::string(ParentPath(path)));
    StringToFile(path, JsonToText(config));
    return true;
  } catch (const EError&) {
    DefaultLog().Log(sllError, "Unable to json config write file to %", path);
    return false;
  }
}

}  // namespace

std::string JsonConfigFilePath(std::string_view name, std::string_view folder) {
  return JoinPath({folder.empty() ? ZorvSettings().configurations_dir : std::string(folder),
                   MakeSafeFileName(Format("%.json", name))});
}

std::string InstallJsonConfig(std::string_view json, std::string name, int32_t priority) {
  CheckName(name);
  TJson document = TryParseJson(json).value_or(TJson());
  TJsonObject* config = document.If<TJsonObject>();
  if (name.empty()) name = document["name"].AsText();
  if (!config || name.empty()) return "";
  CheckName(name);
  Normalize(*config, name, priority);

  const TStrings old_files = InstalledCertificateFiles(name);
  const auto new_files = PlanCertificateFiles(*config, PlaceOf(name), {.doomed_files = old_files});
  const std::string path = JsonConfigFilePath(name);
  // The configuration goes first: if it cannot be written, the earlier one keeps its certificates.
  const bool written = WriteConfigFile(path, *config);
  if (written) {
    DeleteFiles(old_files);
    WriteCertificateFiles(new_files);
  }
  TouchSettingsFile();
  return written ? path : "";
}

TStrings RemoveJsonConfig(std::string_view name) {
  CheckName(name);
  TStrings paths = InstalledCertificateFiles(name);
  paths.insert(paths.begin(), JsonConfigFilePath(name));
  TStrings deleted = DeleteFiles(paths);
  TouchSettingsFile();
  return deleted;
}

TStrings InstallJsonConfigCertificates(TJsonObject& config, std::string_view name, std::string folder,
                                       bool update) {
  CheckName(name);
  return WriteCertificateFiles(
      PlanCertificateFiles(config, PlaceOf(name, std::move(folder)), {.update = update}));
}

}  // namespace zorv

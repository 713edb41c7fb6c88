#include "common/base_dir.h"

#include <mutex>

#include "base/format.h"
#include "common/settings.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

// Under this IDE the host program lies outside the installation.
constexpr std::string_view kIdeFolder = R"(C:\Program Files (x86)\PyScripter)";
constexpr std::string_view kUsualInstallation = R"(C:\Program Files (x86)\zorv)";

// Calls that have released the interpreter lock read these too.
std::recursive_mutex cache_mutex;
std::string cached_base_dir;
std::string cached_config_file_name;

std::string Unquoted(std::string_view value) {
  const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
  return std::string(quoted ? value.substr(1, value.size() - 2) : value);
}

bool IsLongOption(std::string_view argument, std::string_view name) {
  return !name.empty() &&
         (argument.starts_with(Format("/%=", name)) || argument.starts_with(Format("--%=", name)));
}

bool IsShortOption(std::string_view argument, std::string_view name) {
  return argument.size() >= 2 && Contains(kShortOptionMarks, argument.substr(0, 1)) &&
         argument.substr(1, 1) == name;
}

}  // namespace

std::string GetCommandLineOption(std::string_view name, std::string_view short_name,
                                 std::string_view fallback) {
  return FindOption(HostArguments(), name, short_name, fallback);
}

std::string FindOption(std::span<const std::string> arguments, std::string_view name,
                       std::string_view short_name, std::string_view fallback) {
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (IsLongOption(argument, name)) return Unquoted(SplitOnce(argument, "=").second);
    if (!IsShortOption(argument, short_name)) continue;
    if (argument.size() > 2) return Unquoted(argument.substr(2));
    if (i + 1 < arguments.size()) return Unquoted(arguments[i + 1]);
  }
  return std::string(fallback);
}

std::string BaseDirOfExecutable(std::string_view executable) {
  std::string_view folder = ParentPath(executable);
  if (SameText(folder, kIdeFolder)) return std::string(kUsualInstallation);
  if (TextInListIgnoreCase(FileName(folder), {"scripts", "bin"})) folder = ParentPath(folder);
  if (SameText(FileName(folder), "dlls")) folder = ParentPath(folder);
  return std::string(folder);
}

std::string GetZorvBaseDir() {
  const std::lock_guard lock(cache_mutex);
  if (!cached_base_dir.empty()) return cached_base_dir;

  std::string folder = GetCommandLineOption("zorvbasedir");
  if (folder.empty()) folder = GetEnvironment("ZORVBASEDIR").value_or("");
  if (!folder.empty()) return folder;

  folder = BaseDirOfExecutable(HostExecutablePath());
  if (FolderExists(folder)) cached_base_dir = folder;
  return folder;
}

void SetZorvBaseDir(std::string folder) {
  {
    const std::lock_guard lock(cache_mutex);
    cached_base_dir = std::move(folder);
  }
  SetZorvSettings(TZorvSettings());
}

std::string GetZorvConfigFileName() {
  const std::lock_guard lock(cache_mutex);
  if (cached_config_file_name.empty()) cached_config_file_name = JoinPath({GetZorvBaseDir(), "zorv-get.ini"});
  return cached_config_file_name;
}

void SetZorvConfigFileName(std::string path) {
  const std::lock_guard lock(cache_mutex);
  cached_config_file_name = std::move(path);
}

std::string CachedZorvConfigFileName() {
  const std::lock_guard lock(cache_mutex);
  return cached_config_file_name;
}

std::string HostProgramName() { return std::string(WithoutExtension(FileName(HostExecutablePath()))); }

std::string GetUserAppConfigDir() { return JoinPath({UserConfigFolder(), HostProgramName()}); }

std::string GetUserAppDataDir(std::string_view application) {
  return JoinPath({RoamingAppDataFolder(), application.empty() ? HostProgramName() : application});
}

std::string GetProgramFilesDir() {
  const std::string folder = GetEnvironment("PROGRAMFILES(X86)").value_or("");
  return folder.empty() ? GetEnvironment("PROGRAMFILES").value_or("") : folder;
}

}  // namespace zorv

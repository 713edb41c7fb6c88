#include "platform/folders.h"

#include <unistd.h>

#include "base/errors.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/posix/user_entry.h"

namespace zorv {
namespace {

std::string HomeFolder() {
  if (const std::string home = GetEnvironment("HOME").value_or(""); !home.empty()) return home;
  const std::optional<TUserEntry> entry = EffectiveUserEntry();
  return entry ? entry->home : "/";
}

std::string XdgFolder(const std::string& variable, std::string_view in_home) {
  const std::string folder = GetEnvironment(variable).value_or("");
  return folder.starts_with('/') ? JoinPath({folder}) : JoinPath({HomeFolder(), in_home});
}

}  // namespace

std::string UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string GetLocalAppDataDir() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string RoamingAppDataFolder() { return UserConfigFolder(); }
std::string CommonAppDataFolder() { return "/var/lib"; }

// TEMP and TMP, which name it on Windows, come before the TMPDIR of Linux.
std::string SystemTempFolder() {
  std::string folder = TempFolderFromEnvironment();
  if (folder.empty()) folder = GetEnvironment("TMPDIR").value_or("");
  return folder.empty() ? "/tmp" : JoinPath({folder});
}

std::string SystemLogFolder() {
  if (geteuid() == 0 && !GetEnvironment("XDG_STATE_HOME")) return "/var/log";
  return XdgFolder("XDG_STATE_HOME", ".local/state");
}

std::string GetSystemDir() { throw ENotAvailable("The Windows system folder"); }

std::string GetSpecialFolder(int) { return {}; }

}  // namespace zorv

#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

std::string HomeFolder() {
  if (const std::string home = GetEnvironment("HOME").value_or(""); !home.empty()) return home;
  passwd entry{};
  passwd* found = nullptr;
  char texts[4096];
  getpwuid_r(geteuid(), &entry, texts, sizeof texts, &found);
  return found ? found->pw_dir : "/";
}

std::string XdgFolder(const std::string& variable, std::string_view in_home) {
  const std::string folder = GetEnvironment(variable).value_or("");
  return folder.starts_with('/') ? JoinPath({folder}) : JoinPath({HomeFolder(), in_home});
}

}  // namespace

std::string UserConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

}  // namespace zorv

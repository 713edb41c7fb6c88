#include "platform/posix/user_entry.h"

#include <pwd.h>
#include <unistd.h>

namespace zorv {

std::optional<TUserEntry> EffectiveUserEntry() {
  passwd entry{};
  passwd* found = nullptr;
  char texts[4096];
  getpwuid_r(geteuid(), &entry, texts, sizeof texts, &found);
  if (!found) return std::nullopt;
  return TUserEntry{found->pw_name, found->pw_dir};
}

}  // namespace zorv

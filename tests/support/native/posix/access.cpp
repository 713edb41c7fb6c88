/*
 * Judges the path itself, not a link's target: mode 0700 passes, 0750 does not.
 */
#include "native/access.h"

#include <sys/stat.h>
#include <unistd.h>

namespace zorv {

bool IsOwnerOnly(const std::string& path, TAccess /*access*/) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 0077) == 0;
}

}  // namespace zorv

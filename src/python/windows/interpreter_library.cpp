#include "base/format.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "python/binding.h"

namespace zorv {

std::string FindInterpreterLibrary(const std::string& base_dir) {
  constexpr int kNewestMinorVersion = 14;
  constexpr int kOldestMinorVersion = 4;
  for (int minor = kNewestMinorVersion; minor >= kOldestMinorVersion; --minor) {
    const std::string path = WithTrailingSeparator(base_dir) + Format("python3%.dll", minor);
    const auto status = FileStatus(path, TLinks::Keep);
    if (status && status->kind != TFileKind::Folder) return path;
  }
  throw EError(Format("Unable to find Python DLL %python311.dll", WithTrailingSeparator(base_dir)));
}

}  // namespace zorv

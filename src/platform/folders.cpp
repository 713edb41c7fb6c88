#include "platform/folders.h"

#include "platform/host.h"

namespace zorv {

std::string TempFolderFromEnvironment() {
  for (const char* name : {"TEMP", "TMP"}) {
    if (std::string folder = GetEnvironment(name).value_or(""); !folder.empty()) return folder;
  }
  return {};
}

}  // namespace zorv

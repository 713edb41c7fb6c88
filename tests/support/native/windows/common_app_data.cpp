#include "native/common_app_data.h"

#include "base/owners.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {

// The tests run in a Windows of their own.
void WithOwnProgramData(const std::function<void(const std::string& folder)>& body) {
  const std::string folder =
      JoinPath({CommonAppDataFolder(), WithoutExtension(FileName(HostExecutablePath()))});
  RemoveTree(folder);
  const TScopeExit remove([&] { RemoveTree(folder); });
  body(folder);
}

}  // namespace zorv

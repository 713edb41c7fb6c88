#include "platform/shared_library.h"

#include "platform/windows/win32.h"

#include "base/owners.h"
#include "platform/system_error.h"

namespace zorv {

TSharedLibrary::TSharedLibrary(const std::string& path) {
  // A damaged file must not open a message box, which nobody would see in a service.
  DWORD error_mode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS, &error_mode);
  const TScopeExit restore([&] { SetThreadErrorMode(error_mode, nullptr); });
  handle_ = LoadLibraryExW(ToWidePath(path).c_str(), nullptr,
                           LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!handle_) ThrowLastSystemError("Unable to load", path);
}

void* TSharedLibrary::FindAddress(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace zorv

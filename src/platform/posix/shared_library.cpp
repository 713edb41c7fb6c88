#include "platform/shared_library.h"

#include <dlfcn.h>

#include "base/errors.h"
#include "base/format.h"
#include "platform/paths.h"

namespace zorv {

TSharedLibrary::TSharedLibrary(const std::string& path)
    : handle_(dlopen(AbsolutePath(path).c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) throw EError(Format("Unable to load %: %", path, dlerror()));
}

void* TSharedLibrary::FindAddress(const char* name) const { return dlsym(handle_, name); }

}  // namespace zorv

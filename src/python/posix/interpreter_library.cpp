#include "platform/host.h"
#include "python/binding.h"

namespace zorv {

std::string FindInterpreterLibrary(const std::string&) {
  return PathOfBinaryAt(reinterpret_cast<const void*>(Py_GetVersion));
}

}  // namespace zorv

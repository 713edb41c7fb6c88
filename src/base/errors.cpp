#include "base/errors.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace zorv {

std::string ErrorClassName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  const std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && readable ? readable.get() : mangled;
  if (const size_t end = name.rfind("::"); end != name.npos) name.erase(0, end + 2);
  return name;
}

}  // namespace zorv

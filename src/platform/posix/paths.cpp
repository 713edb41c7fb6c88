#include "platform/paths.h"

#include <filesystem>

namespace zorv {

std::string AbsolutePath(std::string_view path) {
  return JoinPath({std::filesystem::absolute(path.empty() ? "." : path).lexically_normal().native()});
}

}  // namespace zorv

#include "platform/paths.h"

#include "base/text.h"

namespace zorv {
namespace {

bool IsRoot(std::string_view path) {
  return !path.empty() && IsPathSeparator(path.back()) &&
         (path.size() == 1 || (path.size() == 3 && path[1] == ':'));
}

}  // namespace

std::string JoinPath(std::initializer_list<std::string_view> parts, bool trailing_separator, char separator) {
  std::string path;
  const auto separate = [&] {
    if (!path.empty() && path.back() != separator) path += separator;
  };
  for (const std::string_view part : parts) {
    if (!part.starts_with(separator)) separate();
    path += part;
  }
  if (trailing_separator) {
    separate();
  } else if (path.ends_with(separator) && !IsRoot(path)) {
    path.pop_back();
  }
  return path;
}

std::string WithTrailingSeparator(std::string_view path) {
  std::string result(path);
  if (!result.empty() && !IsPathSeparator(result.back())) result += kPathSeparator;
  return result;
}

std::string WithNativeSeparators(std::string_view path) {
  std::string result(path);
  std::ranges::replace_if(result, IsPathSeparator, kPathSeparator);
  return result;
}

std::string_view ParentPath(std::string_view path) {
  path.remove_suffix(FileName(path).size());
  while (!path.empty() && IsPathSeparator(path.back()) && !IsRoot(path)) path.remove_suffix(1);
  return path;
}

std::string_view FileName(std::string_view path) { return path.substr(path.find_last_of("/\\") + 1); }

std::string_view FileExtension(std::string_view path) {
  const std::string_view name = FileName(path);
  return name.substr(std::min(name.rfind('.'), name.size()));
}

std::string_view WithoutExtension(std::string_view path) {
  return path.substr(0, path.size() - FileExtension(path).size());
}

bool IsSafeRelativePath(std::string_view name) {
  if (name.empty()) return true;
  // A zero byte would cut the name short on its way to the system, after it has been judged whole.
  if (IsPathSeparator(name.front()) || Contains(name, ":") || Contains(name, "\\\\") ||
      UpToZero(name) != name) {
    return false;
  }
  return !TextInList("..", Split(ReplaceAll(name, "\\", "/"), "/"));
}

bool IsSafeFilename(std::string_view name) { return name != "." && IsSafeRelativePath(name); }

}  // namespace zorv

#include "platform/paths.h"

#include "platform/windows/win32.h"

#include "platform/system_error.h"

namespace zorv {
namespace {

// A folder's path must leave room for a short file name.
constexpr size_t kLongPath = MAX_PATH - 12;

// Empty when the system cannot resolve it.
std::wstring FullPath(std::string_view path) {
  const std::wstring wide = ToWide(path);
  return ReadWideText(
      [&](wchar_t* text, DWORD size) { return GetFullPathNameW(wide.c_str(), size, text, nullptr); });
}

}  // namespace

std::string AbsolutePath(std::string_view path) {
  const std::wstring full = FullPath(path.empty() ? "." : path);
  if (full.empty()) ThrowLastSystemError("Unable to resolve", path);
  return JoinPath({FromWide(full)});
}

std::wstring ToWidePath(std::string_view path) {
  const std::wstring full = FullPath(path);
  if (full.size() < kLongPath || full.starts_with(LR"(\\?\)") || full.starts_with(LR"(\\.\)")) return full;
  return full.starts_with(LR"(\\)") ? LR"(\\?\UNC)" + full.substr(1) : LR"(\\?\)" + full;
}

}  // namespace zorv

// Paths are UTF-8 texts. Both "/" and "\" count as separators when one is read.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace zorv {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

constexpr bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// One separator between the parts, and one at the end only when asked. A root keeps its separator.
std::string JoinPath(std::initializer_list<std::string_view> parts, bool trailing_separator = false,
                     char separator = kPathSeparator);
inline std::string JoinUrl(std::initializer_list<std::string_view> parts, bool trailing_separator = false) {
  return JoinPath(parts, trailing_separator, '/');
}

// An empty path stays empty.
std::string WithTrailingSeparator(std::string_view path);
std::string WithNativeSeparators(std::string_view path);

// Of "a/b.tar.gz": "a", "b.tar.gz", ".gz" and "a/b.tar". The results are views into the argument.
std::string_view ParentPath(std::string_view path);
std::string_view FileName(std::string_view path);
std::string_view FileExtension(std::string_view path);
std::string_view WithoutExtension(std::string_view path);

// Whether a name from outside stays inside the folder that it is joined to. The empty name does.
bool IsSafeRelativePath(std::string_view name);
// The same, and the name is not ".".
bool IsSafeFilename(std::string_view name);

// Resolves "." and ".." against the current folder, without looking at links.
std::string AbsolutePath(std::string_view path);

}  // namespace zorv

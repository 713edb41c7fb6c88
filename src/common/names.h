// Free text turned into the names of packages and files.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// Plain letters for the accented ones of western Europe. Ligatures and the sharp s stay, unless expanded.
std::string RemoveAccents(std::string_view text, bool expand_ligatures = false);

std::string MakeValidPackageName(std::string_view text);

// A name without separators, wildcards, control characters or "..".
std::string MakeSafeFileName(std::string_view text);

// The hexadecimal MD5, SHA-1 or SHA-256 digest between the last "_" and the extension, or empty.
std::string HashFromFileName(std::string_view path);

}  // namespace zorv

// Conversions never fail: what is not valid in the source encoding becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Takes the first character off a text that is not empty; of an invalid sequence it takes one byte.
char32_t TakeCodePoint(std::string_view& text);
void AppendUtf8(std::string& text, char32_t code_point);

bool IsValidUtf8(std::string_view text);
size_t CountCodePoints(std::string_view text);

// The first `count` characters.
std::string_view FirstCodePoints(std::string_view text, size_t count);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// From little-endian bytes.
std::string Utf16BytesToUtf8(std::string_view bytes);

}  // namespace zorv

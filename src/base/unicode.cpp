#include "base/unicode.h"

#include <bit>

#include "base/bytes.h"

namespace zorv {
namespace {

constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsCharacter(char32_t c) { return c <= 0x10FFFF && !IsHighSurrogate(c) && !IsLowSurrogate(c); }

// The lowest code point that needs a sequence of each length.
constexpr char32_t kLowestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

char32_t TakeCodePoint(std::string_view& text) {
  const auto lead = static_cast<unsigned char>(text.front());
  text.remove_prefix(1);
  if (lead < 0x80) return lead;

  const size_t length = std::countl_one(lead);
  if (length < 2 || length > 4 || text.size() < length - 1) return kReplacementCharacter;
  char32_t code_point = lead & (0x7F >> length);
  for (const char c : text.substr(0, length - 1)) {
    if ((c & 0xC0) != 0x80) return kReplacementCharacter;
    code_point = code_point << 6 | (c & 0x3F);
  }
  if (code_point < kLowestOfLength[length] || !IsCharacter(code_point)) return kReplacementCharacter;
  text.remove_prefix(length - 1);
  return code_point;
}

void AppendUtf8(std::string& text, char32_t code_point) {
  if (!IsCharacter(code_point)) code_point = kReplacementCharacter;
  if (code_point < 0x80) {
    text += static_cast<char>(code_point);
    return;
  }
  const int length = code_point < kLowestOfLength[3] ? 2 : code_point < kLowestOfLength[4] ? 3 : 4;
  text += static_cast<char>(0xFF00 >> length | code_point >> 6 * (length - 1));
  for (int shift = 6 * (length - 2); shift >= 0; shift -= 6) {
    text += static_cast<char>(0x80 | (code_point >> shift & 0x3F));
  }
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const size_t before = text.size();
    if (TakeCodePoint(text) == kReplacementCharacter && before - text.size() == 1) return false;
  }
  return true;
}

size_t CountCodePoints(std::string_view text) {
  size_t count = 0;
  for (; !text.empty(); ++count) TakeCodePoint(text);
  return count;
}

std::string_view FirstCodePoints(std::string_view text, size_t count) {
  std::string_view rest = text;
  for (; count > 0 && !rest.empty(); --count) TakeCodePoint(rest);
  return text.substr(0, text.size() - rest.size());
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string result;
  result.reserve(text.size());
  while (!text.empty()) {
    const char32_t code_point = TakeCodePoint(text);
    if (code_point < 0x10000) {
      result += static_cast<char16_t>(code_point);
    } else {
      result += static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
      result += static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
    }
  }
  return result;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string result;
  result.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t code_point = text[i];
    if (IsHighSurrogate(code_point) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    AppendUtf8(result, code_point);
  }
  return result;
}

std::string Utf16BytesToUtf8(std::string_view bytes) {
  std::u16string units(bytes.size() / 2, u'\0');
  TByteReader reader(bytes);
  for (char16_t& unit : units) unit = reader.ReadLittleEndian<char16_t>();
  return Utf16ToUtf8(units);
}

}  // namespace zorv

#include "base/encoding.h"

#include <array>
#include <cstdint>

#include "base/text.h"

namespace zorv {
namespace {

struct TBase64Alphabet {
  constexpr explicit TBase64Alphabet(std::string_view characters) : digits(characters) {
    values.fill(-1);
    for (size_t i = 0; i < digits.size(); ++i) values[digits[i]] = static_cast<int8_t>(i);
  }

  std::string_view digits;
  std::array<int8_t, 256> values{};
};

constexpr TBase64Alphabet kStandard("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr TBase64Alphabet kUrlSafe("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");

std::string Encode(std::string_view bytes, const TBase64Alphabet& alphabet) {
  std::string text;
  text.reserve(bytes.size() / 3 * 4 + 4);
  uint32_t bits = 0;
  int count = 0;
  for (const unsigned char byte : bytes) {
    bits = bits << 8 | byte;
    for (count += 8; count >= 6; count -= 6) text += alphabet.digits[bits >> (count - 6) & 63];
  }
  if (count > 0) text += alphabet.digits[bits << (6 - count) & 63];
  return text;
}

std::optional<std::string> Decode(std::string_view text, const TBase64Alphabet& alphabet) {
  for (int i = 0; i < 2 && text.ends_with('='); ++i) text.remove_suffix(1);
  if (text.size() % 4 == 1) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int count = 0;
  for (const unsigned char c : text) {
    if (alphabet.values[c] < 0) return std::nullopt;
    bits = bits << 6 | alphabet.values[c];
    if ((count += 6) >= 8) bytes += static_cast<char>(bits >> (count -= 8));
  }
  return bytes;
}

char HexPairToByte(std::string_view pair) {
  const auto value = [](char c) { return IsDigit(c) ? c - '0' : ToLower(c) - 'a' + 10; };
  return static_cast<char>(value(pair[0]) << 4 | value(pair[1]));
}

}  // namespace

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::optional<std::string> FromHex(std::string_view text) {
  if (text.size() % 2 != 0 || !std::ranges::all_of(text, IsHexDigit)) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (; !text.empty(); text.remove_prefix(2)) bytes += HexPairToByte(text);
  return bytes;
}

std::string ToBase64(std::string_view bytes) {
  std::string text = Encode(bytes, kStandard);
  text.append((4 - text.size() % 4) % 4, '=');
  return text;
}

std::string ToBase64Url(std::string_view bytes) { return Encode(bytes, kUrlSafe); }

std::optional<std::string> FromBase64(std::string_view text) {
  std::string compact(text);
  std::erase_if(compact, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
  return Decode(compact, kStandard);
}

std::optional<std::string> FromBase64Url(std::string_view text) { return Decode(text, kUrlSafe); }

std::string UrlEncode(std::string_view text, std::string_view keep) {
  std::string result;
  for (const char& c : text) {
    const std::string_view one(&c, 1);
    if (IsLetterOrDigit(c) || Contains("-._~", one) || Contains(keep, one)) {
      result += c;
    } else {
      result += '%' + ToUpper(ToHex(one));
    }
  }
  return result;
}

std::string UrlDecode(std::string_view text, bool plus_is_blank) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && IsHexDigits(text.substr(i + 1, 2))) {
      result += HexPairToByte(text.substr(i + 1));
      i += 2;
    } else {
      result += plus_is_blank && text[i] == '+' ? ' ' : text[i];
    }
  }
  return result;
}

}  // namespace zorv

#include "base/encoding.h"

#include <array>
#include <bit>
#include <cstdint>

#include "base/secret.h"
#include "base/text.h"

namespace zorv {
namespace {

struct TAlphabet {
  constexpr explicit TAlphabet(std::string_view characters)
      : digits(characters), width(std::countr_zero(characters.size())) {
    values.fill(-1);
    for (size_t i = 0; i < digits.size(); ++i) values[digits[i]] = static_cast<int8_t>(i);
  }

  std::string_view digits;
  int width;  // the bits of one digit
  std::array<int8_t, 256> values{};
};

constexpr TAlphabet kStandard("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
constexpr TAlphabet kUrlSafe("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_");
constexpr TAlphabet kBase32("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");

std::string Encode(std::string_view bytes, const TAlphabet& alphabet) {
  const int width = alphabet.width;
  const size_t mask = alphabet.digits.size() - 1;
  std::string text;
  text.reserve(bytes.size() / width * 8 + 16);
  uint32_t bits = 0;
  int count = 0;
  for (const unsigned char byte : bytes) {
    bits = bits << 8 | byte;
    for (count += 8; count >= width; count -= width) text += alphabet.digits[bits >> (count - width) & mask];
  }
  if (count > 0) text += alphabet.digits[bits << (width - count) & mask];
  return text;
}

std::optional<std::string> Decode(std::string_view text, const TAlphabet& alphabet) {
  for (int i = 0; i < 2 && text.ends_with('='); ++i) text.remove_suffix(1);
  const int width = alphabet.width;
  std::string bytes;
  bytes.reserve(text.size() / 8 * width + 8);
  uint32_t bits = 0;
  int count = 0;
  for (const unsigned char c : text) {
    if (alphabet.values[c] < 0) return std::nullopt;
    bits = bits << width | alphabet.values[c];
    if ((count += width) >= 8) bytes += static_cast<char>(bits >> (count -= 8));
  }
  if (count >= width) return std::nullopt;  // the last digit belongs to no byte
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

std::string ToBase32(std::string_view bytes) {
  std::string text = Encode(bytes, kBase32);
  text.append((8 - text.size() % 8) % 8, '=');
  return text;
}

std::optional<std::string> FromBase32(std::string_view text) {
  return Decode(TSecret(ToUpper(text.substr(0, text.find_last_not_of('=') + 1))).Reveal(), kBase32);
}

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

// Texts are UTF-8 in std::string, and so are raw bytes. "Case" here always means ASCII case.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorv {

using TStrings = std::vector<std::string>;

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool IsLetter(char c) { return IsLower(c) || IsUpper(c); }
constexpr bool IsLetterOrDigit(char c) { return IsLetter(c) || IsDigit(c); }
constexpr bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
constexpr char ToLower(char c) { return IsUpper(c) ? static_cast<char>(c + 32) : c; }
constexpr char ToUpper(char c) { return IsLower(c) ? static_cast<char>(c - 32) : c; }
constexpr bool IsHexDigit(char c) { return IsDigit(c) || (ToLower(c) >= 'a' && ToLower(c) <= 'f'); }

// True for a text that is not empty and holds only such digits.
bool IsDigits(std::string_view text);
bool IsHexDigits(std::string_view text);

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool SameText(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix);
size_t FindIgnoreCase(std::string_view text, std::string_view part);
inline bool Contains(std::string_view text, std::string_view part) { return text.find(part) != text.npos; }

// These drop blanks and control characters. The result is a view into the argument.
std::string_view Trim(std::string_view text);
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

// The text before its first zero byte.
inline std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// The views before and after the first separator; without one, the whole text and an empty view.
std::pair<std::string_view, std::string_view> SplitOnce(std::string_view text, std::string_view separator);

// Every piece, empty ones too. An empty text has no piece.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator);

// The pieces that are not empty. With a maximum above 0, what follows that many pieces is one last piece.
TStrings StrSplit(std::string_view text, std::string_view separator, bool trim = false, size_t maximum = 0);

std::string StrJoin(std::span<const std::string> items, std::string_view separator);

// The first `count` items, or all when it is negative, joined with ", ".
std::string JoinFirstStrings(std::span<const std::string> items, int count);

template <class Texts = std::initializer_list<std::string_view>>
bool TextInList(std::string_view text, const Texts& items) {
  return std::find(std::begin(items), std::end(items), text) != std::end(items);
}

template <class Texts = std::initializer_list<std::string_view>>
bool TextInListIgnoreCase(std::string_view text, const Texts& items) {
  return std::ranges::any_of(items, [&](std::string_view item) { return SameText(text, item); });
}

// The whole text as a number with an optional sign; nothing when it is not one, or does not fit.
std::optional<int64_t> ParseInt64(std::string_view text, int base = 10);
std::optional<double> ParseFloat(std::string_view text);

template <std::integral T>
std::optional<T> ParseInteger(std::string_view text, int base = 10) {
  const std::optional<int64_t> number = ParseInt64(text, base);
  if (!number || !std::in_range<T>(*number)) return std::nullopt;
  return static_cast<T>(*number);
}

// As ParseInt64 and ParseFloat, but blanks around the number are allowed and a bad text raises EConvertError.
int64_t TextToInt64(std::string_view text);
double TextToFloat(std::string_view text);

// Orders map keys without regard to case.
struct TLessIgnoreCase {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

}  // namespace zorv

#include "base/text.h"

#include <charconv>
#include <cmath>

#include "base/errors.h"
#include "base/format.h"

namespace zorv {
namespace {

bool SameLetter(char a, char b) { return ToLower(a) == ToLower(b); }

template <class T, class... Options>
std::optional<T> ParseWhole(std::string_view text, Options... options) {
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  T number{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, number, options...);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return number;
}

}  // namespace

bool IsDigits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, IsDigit); }
bool IsHexDigits(std::string_view text) { return !text.empty() && std::ranges::all_of(text, IsHexDigit); }

std::string ToLower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToLower(c);
  return result;
}

std::string ToUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = ToUpper(c);
  return result;
}

bool SameText(std::string_view a, std::string_view b) { return std::ranges::equal(a, b, SameLetter); }

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return SameText(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

size_t FindIgnoreCase(std::string_view text, std::string_view part) {
  const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(), SameLetter);
  return found == text.end() && !part.empty() ? text.npos : found - text.begin();
}

std::string_view Trim(std::string_view text) { return TrimLeft(TrimRight(text)); }

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && IsBlankOrControl(text.back())) text.remove_suffix(1);
  return text;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  for (size_t at = 0; !from.empty() && (at = text.find(from)) != text.npos;) {
    result.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  return result += text;
}

std::pair<std::string_view, std::string_view> SplitOnce(std::string_view text, std::string_view separator) {
  const size_t at = separator.empty() ? text.npos : text.find(separator);
  if (at == text.npos) return {text, text.substr(text.size())};
  return {text.substr(0, at), text.substr(at + separator.size())};
}

std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> pieces;
  for (bool more = !text.empty(); more;) {
    const auto [piece, rest] = SplitOnce(text, separator);
    pieces.push_back(piece);
    more = piece.size() < text.size();
    text = rest;
  }
  return pieces;
}

TStrings StrSplit(std::string_view text, std::string_view separator, bool trim, size_t maximum) {
  TStrings pieces;
  while (!text.empty()) {
    const bool last = maximum > 0 && pieces.size() == maximum;
    auto [piece, rest] = SplitOnce(text, last ? std::string_view() : separator);
    if (trim) piece = Trim(piece);
    if (!piece.empty()) pieces.emplace_back(piece);
    text = rest;
  }
  return pieces;
}

std::string StrJoin(std::span<const std::string> items, std::string_view separator) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += separator;
    text += items[i];
  }
  return text;
}

std::string JoinFirstStrings(std::span<const std::string> items, int count) {
  if (std::cmp_greater(count, items.size())) throw EError("Range check error");
  return StrJoin(count < 0 ? items : items.first(count), ", ");
}

std::optional<int64_t> ParseInt64(std::string_view text, int base) {
  // Up to 18 decimal digits cannot overflow, and are most of what is read.
  const std::string_view digits = text.substr(text.starts_with('-') ? 1 : 0);
  if (base != 10 || text.starts_with('+') || digits.empty() || digits.size() > 18) {
    return ParseWhole<int64_t>(text, base);
  }
  int64_t number = 0;
  for (const char digit : digits) {
    if (!IsDigit(digit)) return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return digits.size() < text.size() ? -number : number;
}

std::optional<double> ParseFloat(std::string_view text) {
  const std::optional<double> number = ParseWhole<double>(text);
  return number && std::isfinite(*number) ? number : std::nullopt;
}

int64_t TextToInt64(std::string_view text) {
  if (const auto number = ParseInt64(Trim(text))) return *number;
  throw EConvertError(Format("\"%\" is an invalid integer", text));
}

double TextToFloat(std::string_view text) {
  if (const auto number = ParseFloat(Trim(text))) return *number;
  throw EConvertError(Format("\"%\" is an invalid float", text));
}

bool TLessIgnoreCase::operator()(std::string_view a, std::string_view b) const {
  const auto folded = [](char c) { return static_cast<unsigned char>(ToLower(c)); };
  return std::ranges::lexicographical_compare(a, b, {}, folded, folded);
}

}  // namespace zorv

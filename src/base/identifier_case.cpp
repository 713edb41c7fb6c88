#include "base/identifier_case.h"

#include "base/text.h"

namespace zorv {
namespace {

// Whether `current` opens a word, given the byte kept before it and the byte that follows it.
bool StartsWord(char previous, char current, char next) {
  if (IsUpper(current)) return IsLower(previous) || IsDigit(previous) || IsLower(next);
  if (IsLower(current)) return IsDigit(previous);
  return IsDigit(current) && !IsDigit(previous);
}

}  // namespace

std::string SnakeCase(std::string_view text) {
  std::string result;
  char previous = 0;
  bool after_separator = false;
  bool after_dropped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!IsLetterOrDigit(c) && c != '_') {
      after_dropped = true;
      continue;
    }
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (i > 0 && !after_separator && (after_dropped || StartsWord(previous, c, next))) result += '_';
    if (c != '_' || !after_separator) result += ToLower(c);
    after_separator = c == '_' || after_dropped;
    after_dropped = false;
    previous = c;
  }
  return result;
}

std::string CamelCase(std::string_view text, bool capitalise_first) {
  std::string result;
  bool capitalise = capitalise_first;
  bool after_upper = true;
  for (const char c : text) {
    if (IsLetterOrDigit(c)) result += capitalise ? ToUpper(c) : after_upper ? ToLower(c) : c;
    capitalise = !IsLetter(c);
    after_upper = IsUpper(c);
  }
  return result;
}

}  // namespace zorv

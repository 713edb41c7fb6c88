#include "base/mask.h"

#include <optional>
#include <utility>

#include "base/text.h"
#include "base/unicode.h"

namespace zorv {
namespace {

bool IsInSet(char32_t character, std::string_view set) {
  const bool negated = set.starts_with('!');
  if (negated) set.remove_prefix(1);
  while (!set.empty()) {
    const char32_t low = TakeCodePoint(set);
    char32_t high = low;
    if (set.size() > 1 && set.front() == '-') {
      set.remove_prefix(1);
      high = TakeCodePoint(set);
    }
    if (character >= low && character <= high) return !negated;
  }
  return negated;
}

// Takes one character off the text and one element, other than "*", off the mask.
bool TakeMatch(std::string_view& text, std::string_view& mask, bool sets) {
  const char32_t character = TakeCodePoint(text);
  const size_t set_end = sets && mask.starts_with('[') ? mask.find(']', 2) : mask.npos;
  if (set_end == mask.npos) {
    const char32_t wanted = TakeCodePoint(mask);
    return wanted == '?' || wanted == character;
  }
  const std::string_view set = mask.substr(1, set_end - 1);
  mask.remove_prefix(set_end + 1);
  return IsInSet(character, set);
}

}  // namespace

bool MatchesMask(std::string_view text, std::string_view mask, TMaskOptions options) {
  if (options.ignore_case) return MatchesMask(ToLower(text), ToLower(mask), {.sets = options.sets});

  // Only the latest "*" ever needs to take more characters, which keeps hostile masks from exploding.
  std::optional<std::pair<std::string_view, std::string_view>> after_star;
  while (!text.empty()) {
    if (mask.starts_with('*')) {
      mask.remove_prefix(1);
      after_star = {text, mask};
    } else if (mask.empty() || !TakeMatch(text, mask, options.sets)) {
      if (!after_star) return false;
      TakeCodePoint(after_star->first);
      text = after_star->first;
      mask = after_star->second;
    }
  }
  return mask.find_first_not_of('*') == mask.npos;
}

}  // namespace zorv

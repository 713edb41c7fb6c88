/*
 * Tests a password rule by rule and reports the first rule it breaks. Length comes first, then the
 * ban on spaces, then the required kinds of character, in the order of a table that pairs each
 * test with its words for the message.
 */
#include "crypto/password_rules.h"

#include "base/format.h"
#include "base/text.h"
#include "base/unicode.h"

namespace zorv {
namespace {

constexpr size_t kMaxLength = 200;

// The marks & < > [ \ ] ^ ` | ~ are allowed, but count for nothing.
constexpr bool IsPunctuation(char c) {
  return std::string_view("!\"#$%'()*+,-./:;=?@_{}").find(c) != std::string_view::npos;
}

constexpr struct {
  bool (*is_member)(char);
  std::string_view name;
  bool only_when_complex;
} kRequiredClasses[] = {{IsLower, "lower-case letter", false},
                        {IsUpper, "upper-case letter", true},
                        {IsDigit, "digit", true},
                        {IsPunctuation, "punctuation character", true}};

}  // namespace

std::optional<std::string> FindPasswordFault(std::string_view password, bool complex) {
  const size_t min_length = complex ? 20 : 10;
  // Counted in code points, so a letter of two UTF-8 bytes counts once.
  const size_t length = CountCodePoints(password);
  if (length < min_length) return Format("The password must have at least % characters", min_length);
  if (length > kMaxLength) return Format("The password must have at most % characters", kMaxLength);
  if (Contains(password, " ")) return "The password must not contain a space";
  for (const auto& required : kRequiredClasses) {
    // Without `complex` only the lower-case rule applies: "abcdefghij" passes then, but is too
    // short for the 20 that `complex` asks.
    if ((complex || !required.only_when_complex) && std::ranges::none_of(password, required.is_member)) {
      return Format("The password must contain at least one %", required.name);
    }
  }
  return std::nullopt;
}

}  // namespace zorv

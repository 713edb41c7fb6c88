/*
 * Recovers names and values from the source text of an enumeration.
 */
#include "directory/ldap/named_enum.h"

namespace zorv {

std::string_view TEnumerator::ShortName() const {
  return {std::ranges::find_if_not(name, IsLower), name.end()};
}

std::vector<TEnumerator> ParseEnumerators(std::string_view declaration) {
  std::vector<TEnumerator> enumerators;
  for (const std::string_view item : Split(declaration, ",")) {
    const auto [name, number] = SplitOnce(item, " = ");
    const auto value = number.starts_with("0x") ? ParseInt64(number.substr(2), 16) : ParseInt64(number);
    // An item without a number gets its position, so "aoAlways, aoAlwaysFast" gives 0 and 1; a
    // list should number every item or none.
    enumerators.push_back({Trim(name), value.value_or(std::ssize(enumerators))});
  }
  return enumerators;
}

}  // namespace zorv

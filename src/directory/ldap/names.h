// Distinguished names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "directory/ldap/filter.h"

namespace zorv {

enum class TOnBadName { Raise, GiveNothing };

struct TNameValueDN {
  std::string name;   // as written
  std::string value;  // decoded by the unescaping that ParseDN is given
};

using TUnescape = std::string (*)(std::string_view);

// The components, leftmost first, each value decoded by `unescape`. An empty text has none, and never raises.
std::vector<TNameValueDN> ParseDN(std::string_view dn, TOnBadName on_bad = TOnBadName::Raise,
                                  TUnescape unescape = LdapUnescapeName);

// A name that has only DC, OU and CN components.
struct TDNParts {
  // The OU and then the CN values, outermost first.
  TStrings Path() const;
  // "d1.d2/Corp/Users/John", and the same without the domain.
  std::string Canonical() const;
  std::string CanonicalPath() const;

  // Each in the order of the name.
  TStrings dc, ou, cn;
};

std::optional<TDNParts> ParseDNParts(std::string_view dn, TOnBadName on_bad = TOnBadName::Raise);
// The canonical name; empty when there is none.
std::string DNToCN(std::string_view dn, TOnBadName on_bad = TOnBadName::Raise);
// Writes the types CN, OU and DC in upper case, and changes nothing else.
std::string NormalizeDN(std::string_view dn);
// A component's value, as RFC 4514 writes it.
std::string EscapeDNValue(std::string_view value);

// Not empty, valid UTF-8, and without "*"; a name has no backslash either.
bool LdapValidName(std::string_view text);
bool LdapValidDistinguishedName(std::string_view text);

}  // namespace zorv

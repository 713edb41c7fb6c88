// Search filters (RFC 4515) and the request that carries them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "directory/ldap/named_enum.h"

namespace zorv {

// A value for a filter, in which nothing but the wildcards of a match keeps a special meaning.
std::string LdapEscape(std::string_view value);
std::string LdapEscapeMatch(std::string_view value);
// As LdapEscape, but these raise ELdap for an invalid name.
std::string LdapEscapeName(std::string_view name);
std::string LdapEscapeDN(std::string_view dn);
// Decodes each backslash that two hexadecimal digits follow, as filters need; any other backslash stays.
std::string LdapUnescape(std::string_view value);
// As LdapUnescape, for the values of names: an escaped backslash stays as the two that are written, and the
// second starts no hexadecimal pair.
std::string LdapUnescapeName(std::string_view value);
// As LdapUnescape, and resolves the other escapes too: a backslash before a run of line breaks gives nothing,
// one before any other character gives that character, and one at the end is dropped.
std::string LdapUnescapeEvery(std::string_view value);

// The BER form; empty for a blank text. A malformed one raises ELdap.
std::string RawLdapTranslateFilter(std::string_view text);

// Terms for entries that have all the included bits, and not all the excluded ones.
std::string ObjectFlagsFilter(std::string_view attribute, uint32_t included, uint32_t excluded);

ZORV_NAMED_ENUM(TLdapSearchScope, lssBaseObject, lssSingleLevel, lssWholeSubtree)
ZORV_NAMED_ENUM(TLdapSearchAliases, lsaNeverDeref, lsaInSearching, lsaFindingBaseObj, lsaAlways)

struct TSearchOptions {
  TLdapSearchScope scope = lssWholeSubtree;
  TLdapSearchAliases aliases = lsaAlways;
  int32_t size_limit = 0;
  int32_t time_limit = 0;  // seconds
};

struct TLdapQuery {
  std::string base_dn;
  std::string filter;   // empty: every entry
  TStrings attributes;  // none: all
  bool types_only = false;
};

std::string BuildSearchRequest(const TLdapQuery& query, const TSearchOptions& options);

}  // namespace zorv

/*
 * Parses distinguished names and writes them in canonical, normalized or escaped form. ParseDN
 * cuts the text into name and value pairs; ParseDNParts sorts these into DC, OU and CN lists, from
 * which TDNParts builds the canonical text that DNToCN returns. NormalizeDN works on the text
 * itself without decoding it, but finds the components with the same escape-aware TakeUpTo.
 */
#include "directory/ldap/names.h"

#include "base/encoding.h"
#include "base/format.h"
#include "base/unicode.h"
#include "directory/ldap/errors.h"
#include "directory/ldap/filter.h"

namespace zorv {
namespace {

// Takes the text up to the first `end` that is not escaped, and that character.
std::string_view TakeUpTo(std::string_view& text, char end) {
  // A backslash takes the next character with it, so "a\,b,c" with ',' gives "a\,b" and leaves
  // "c".
  size_t size = 0;
  while (size < text.size() && text[size] != end) size += text[size] == '\\' ? 2 : 1;
  // A backslash at the very end puts size one past the text, which substr and min both clamp.
  const std::string_view part = text.substr(0, size);
  text.remove_prefix(std::min(size + 1, text.size()));
  return part;
}

std::string WithBackslashes(std::string_view text, std::string_view special) {
  std::string escaped;
  for (const char c : text) {
    if (special.find(c) != special.npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string JoinCanonical(TStrings values, std::string_view separator) {
  for (std::string& value : values) value = WithBackslashes(value, "./\\");
  return StrJoin(values, separator);
}

}  // namespace

std::vector<TNameValueDN> ParseDN(std::string_view dn, TOnBadName on_bad, TUnescape unescape) {
  std::vector<TNameValueDN> components;
  for (std::string_view rest = dn; !rest.empty();) {
    const std::string_view name = TakeUpTo(rest, '=');
    const std::string_view value = TakeUpTo(rest, ',');
    if (name.empty() || value.empty()) {
      // Components already read are dropped too, so a caller does not get half a name.
      if (on_bad == TOnBadName::GiveNothing) return {};
      throw ELdap(Format("ParseDN(%): invalid Distinguished Name", dn));
    }
    components.push_back({std::string(name), unescape(value)});
  }
  return components;
}

// A name lists the innermost component first, hence the reversal: CN=John,OU=Users,OU=Corp gives
// Corp, Users, John.
TStrings TDNParts::Path() const {
  TStrings path(ou.rbegin(), ou.rend());
  path.insert(path.end(), cn.rbegin(), cn.rend());
  return path;
}

std::string TDNParts::Canonical() const {
  return JoinCanonical(dc, ".") + (ou.empty() && cn.empty() ? "" : "/") + CanonicalPath();
}

std::string TDNParts::CanonicalPath() const { return JoinCanonical(Path(), "/"); }

std::optional<TDNParts> ParseDNParts(std::string_view dn, TOnBadName on_bad) {
  std::vector<TNameValueDN> components = ParseDN(dn, on_bad);
  // An empty name ends up here as well, even with TOnBadName::Raise.
  if (components.empty()) return std::nullopt;
  TDNParts parts;
  for (auto& [name, value] : components) {
    if (SameText(name, "DC")) {
      parts.dc.push_back(std::move(value));
    } else if (SameText(name, "OU")) {
      parts.ou.push_back(std::move(value));
    } else if (SameText(name, "CN")) {
      parts.cn.push_back(std::move(value));
    } else if (on_bad == TOnBadName::Raise) {
      throw ELdap(Format("ParseDN(%): unexpected %= field", dn, name));
    } else {
      return std::nullopt;
    }
  }
  return parts;
}

std::string DNToCN(std::string_view dn, TOnBadName on_bad) {
  const std::optional<TDNParts> parts = ParseDNParts(dn, on_bad);
  return parts ? parts->Canonical() : "";
}

std::string NormalizeDN(std::string_view dn) {
  std::string normal(dn);
  for (std::string_view rest = dn; !rest.empty(); TakeUpTo(rest, ',')) {
    const std::string_view start = rest.substr(0, 3);
    if (TextInListIgnoreCase(start, {"CN=", "OU=", "DC="})) {
      // The replacement is as long as what it replaces, so offsets taken from dn keep fitting
      // normal.
      normal.replace(dn.size() - rest.size(), start.size(), ToUpper(start));
    }
  }
  return normal;
}

std::string EscapeDNValue(std::string_view value) {
  std::string escaped;
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string_view character = value.substr(i, 1);
    const bool at_edge = i == 0 || i + 1 == value.size();
    // A space is written as hex just at either end, so " a b" becomes "\20a b"; other blanks,
    // control characters and '=' are hex everywhere.
    if (value[i] == ' ' ? at_edge : IsBlankOrControl(value[i]) || value[i] == '=') {
      escaped += '\\' + ToHex(character);
    } else {
      escaped += WithBackslashes(character, "\"#+,;<>\\");
    }
  }
  return escaped;
}

bool LdapValidName(std::string_view text) {
  return LdapValidDistinguishedName(text) && !Contains(text, "\\");
}

bool LdapValidDistinguishedName(std::string_view text) {
  return !text.empty() && !Contains(text, "*") && IsValidUtf8(text);
}

}  // namespace zorv

#include "directory/ldap/filter.h"

#include "base/encoding.h"
#include "base/format.h"
#include "directory/ldap/errors.h"
#include "directory/ldap/messages.h"
#include "directory/ldap/names.h"

namespace zorv {
namespace {

constexpr int kMaxFilterDepth = 100;

enum TFilterTag : uint8_t {
  kAnd = BerConstructed(0),
  kOr = BerConstructed(1),
  kNot = BerConstructed(2),
  kEqual = BerConstructed(3),
  kSubstrings = BerConstructed(4),
  kGreaterOrEqual = BerConstructed(5),
  kLessOrEqual = BerConstructed(6),
  kPresent = BerPrimitive(7),
  kApproximate = BerConstructed(8),
  kExtensible = BerConstructed(9),
};

std::string Escape(std::string_view value, std::string_view special) {
  std::string escaped;
  for (const char& c : value) {
    const bool plain = static_cast<uint8_t>(c) >= ' ' && special.find(c) == special.npos;
    escaped += plain ? std::string(1, c) : '\\' + ToHex({&c, 1});
  }
  return escaped;
}

[[noreturn]] void ThrowInvalid(std::string_view text) { throw ELdap(Format("Invalid Expression: %", text)); }

std::string Extensible(std::string_view description, std::string_view value) {
  const auto [type, rest] = SplitOnce(description, ":");
  TStrings rule = StrSplit(rest, ":");
  const bool in_dn = std::erase_if(rule, [](const std::string& part) { return SameText(part, "dn"); }) > 0;
  return Ber(kExtensible,
             {rule.empty() ? "" : Ber(BerPrimitive(1), {StrJoin(rule, ":")}),
              type.empty() ? "" : Ber(BerPrimitive(2), {type}), Ber(BerPrimitive(3), {LdapUnescape(value)}),
              in_dn ? BerBoolean(true, BerPrimitive(4)) : ""});
}

std::string Substrings(std::string_view attribute, std::string_view value) {
  const std::vector<std::string_view> pieces = Split(value, "*");
  std::string elements;
  for (const std::string_view& piece : pieces) {
    const int kind = &piece == &pieces.front() ? 0 : &piece == &pieces.back() ? 2 : 1;
    if (!piece.empty()) elements += Ber(BerPrimitive(kind), {LdapUnescape(piece)});
  }
  return Ber(kSubstrings, {BerText(attribute), BerSequence({elements})});
}

std::string Item(std::string_view text) {
  auto [attribute, value] = SplitOnce(text, "=");
  if (attribute.empty() || attribute == text) ThrowInvalid(text);
  const char sign = attribute.back();
  if (Contains(":<>~", {&sign, 1})) attribute.remove_suffix(1);
  if (attribute.empty()) ThrowInvalid(text);

  uint8_t comparison = kEqual;
  switch (sign) {
    case ':': return Extensible(attribute, value);
    case '<': comparison = kLessOrEqual; break;
    case '>': comparison = kGreaterOrEqual; break;
    case '~': comparison = kApproximate; break;
    default:
      if (value == "*") return Ber(kPresent, {attribute});
      if (Contains(value, "*")) return Substrings(attribute, value);
  }
  return Ber(comparison, {BerText(attribute), BerText(LdapUnescape(value))});
}

// Takes the text up to the ")" that matches the next "(", and gives it from that "(" on.
std::string_view TakeSubFilter(std::string_view& text, std::string_view whole) {
  const size_t start = text.find('(');
  size_t open = 0;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] == '(') ++open;
    if (text[i] != ')' || --open > 0) continue;
    const std::string_view filter = text.substr(start, i + 1 - start);
    text = TrimLeft(text.substr(i + 1));
    return filter;
  }
  ThrowInvalid(whole);
}

std::string Translate(std::string_view whole, int depth) {
  if (whole == "(&)" || whole == "(|)") return Ber(whole[1] == '&' ? kAnd : kOr, {});
  std::string_view text = whole;
  if (text.starts_with('(')) text = Contains(text, ")") ? Trim(text.substr(1, text.rfind(')') - 1)) : "";
  if (text.empty() || depth > kMaxFilterDepth) ThrowInvalid(whole);
  if (text == "*") return Ber(kPresent, {text});

  const char sign = text.front();
  if (sign != '!' && sign != '&' && sign != '|') return Item(text);
  std::string operands;
  do {
    operands += Translate(TakeSubFilter(text, whole), depth + 1);
  } while (sign != '!' && !text.empty());
  return Ber(sign == '!' ? kNot : sign == '&' ? kAnd : kOr, {operands});
}

}  // namespace

std::string LdapEscape(std::string_view value) { return Escape(value, "!&()*/<=>\\|~"); }
std::string LdapEscapeMatch(std::string_view value) { return Escape(value, "!&()/<=>\\|~"); }

std::string LdapEscapeName(std::string_view name) {
  if (!LdapValidName(name)) throw ELdap(Format("Invalid input name: %", name));
  return LdapEscape(name);
}

std::string LdapEscapeDN(std::string_view dn) {
  if (!LdapValidDistinguishedName(dn)) throw ELdap(Format("Invalid distinguishedName: %", dn));
  return LdapEscape(dn);
}

namespace {

enum class TUnescaping { HexPairs, HexPairsAndBackslashes, Every };

std::string Unescape(std::string_view value, TUnescaping unescaping) {
  std::string bytes;
  for (size_t i = 0; i < value.size(); ++i) {
    const std::string_view next = value.substr(i + 1, 2);
    if (value[i] != '\\') {
      bytes += value[i];
    } else if (next.size() == 2 && IsHexDigits(next)) {
      bytes += FromHex(next).value_or("");
      i += 2;
    } else if (unescaping == TUnescaping::HexPairsAndBackslashes && next.starts_with('\\')) {
      bytes += "\\\\";
      ++i;
    } else if (unescaping != TUnescaping::Every) {
      bytes += value[i];
    } else if (next.starts_with('\r') || next.starts_with('\n')) {
      i = std::min(value.find_first_not_of("\r\n", i + 1), value.size()) - 1;
    } else {
      bytes += next.substr(0, 1);
      ++i;
    }
  }
  return bytes;
}

}  // namespace

std::string LdapUnescape(std::string_view value) { return Unescape(value, TUnescaping::HexPairs); }

std::string LdapUnescapeName(std::string_view value) {
  return Unescape(value, TUnescaping::HexPairsAndBackslashes);
}

std::string LdapUnescapeEvery(std::string_view value) { return Unescape(value, TUnescaping::Every); }

std::string RawLdapTranslateFilter(std::string_view text) {
  return Trim(text).empty() ? "" : Translate(Trim(text), 0);
}

std::string ObjectFlagsFilter(std::string_view attribute, uint32_t included, uint32_t excluded) {
  const auto has_all = [&](uint32_t bits) {
    return Format("(%:1.2.840.113556.1.4.803:=%)", attribute, bits);
  };
  excluded &= ~included;
  return (excluded ? Format("(!%)", has_all(excluded)) : "") + (included ? has_all(included) : "");
}

std::string BuildSearchRequest(const TLdapQuery& query, const TSearchOptions& options) {
  const std::string filter = RawLdapTranslateFilter(query.filter.empty() ? "(objectClass=*)" : query.filter);
  std::string attributes;
  for (const std::string& name : query.attributes) attributes += BerText(name);
  return Ber(kSearchRequest, {BerText(query.base_dn), BerInteger(options.scope, kBerEnumerated),
                              BerInteger(options.aliases, kBerEnumerated), BerInteger(options.size_limit),
                              BerInteger(options.time_limit), BerBoolean(query.types_only),
                              filter.empty() ? Ber(kBerNull, {}) : filter, BerSequence({attributes})});
}

}  // namespace zorv

/*
 * Carries out the operations that change the directory, along with compare and extended requests.
 * A typical method checks the connection, builds its request as a secret, sends it and judges the
 * result code that this leaves. Larger operations rest on smaller ones: a password change is one
 * Modify with two changes, and AddComputer searches, may delete, and then adds. The methods made
 * for passwords insist on encryption before they send one.
 */
#include "directory/ldap/client.h"
#include "directory/ldap/names.h"

namespace zorv {
namespace {

constexpr std::string_view kPasswordModify = "1.3.6.1.4.1.4203.1.11.1";
// Bounds the recursion in DeleteEntry: entries more than 256 levels below the first are not
// reached, and the delete then fails.
constexpr int kMaxTreeDepth = 256;

// Any request may hold a password, so these build its elements as secrets.
TSecret Element(uint8_t tag, std::initializer_list<std::string_view> parts) {
  return TSecret(Ber(tag, parts));
}

// An empty secret adds no bytes to the element around it, so the optional field is absent and not
// merely empty.
TSecret UnlessEmpty(int number, std::string_view value) {
  return value.empty() ? TSecret() : Element(BerPrimitive(number), {value});
}

TSecret SequenceOf(std::span<const TSecret> elements) {
  // Summed first so that the content never has to grow, which would leave copies of a password in
  // freed memory.
  size_t size = 0;
  for (const TSecret& element : elements) size += element.Reveal().size();
  std::string content;
  content.reserve(size);
  for (const TSecret& element : elements) content += element.Reveal();
  return Element(kBerSequence, {TSecret(std::move(content)).Reveal()});
}

TLdapChange PasswordChange(TLdapModifyOp operation, const TSecret& password) {
  TLdapChange change{operation, TLdapAttribute(AttrTypeName(atUnicodePwd))};
  change.attribute.Add(UnicodePwdValue(password).Reveal());
  return change;
}

}  // namespace

bool TLdapClient::Add(const std::string& dn, const TLdapAttributeList& attributes) {
  if (!Connected("Add")) return false;
  std::vector<TSecret> elements;
  for (const TLdapAttribute& attribute : attributes) {
    // LDAP wants at least one value for each attribute of a new entry, so one without values is
    // left out.
    if (!attribute.values.empty()) elements.emplace_back(attribute.ToBer());
  }
  SendAndReceive(Element(kAddRequest, {BerText(dn), SequenceOf(elements).Reveal()}));
  return LogOutcome(Format("Add(%)", dn), Succeeded());
}

bool TLdapClient::Modify(const std::string& dn, std::span<const TLdapChange> changes) {
  // An empty list of changes gives false without a request, and leaves the earlier result code as
  // it was.
  if (changes.empty() || !Connected("Modify")) return false;
  std::vector<TSecret> elements;
  for (const auto& [operation, attribute] : changes) {
    // Unlike in Add, an attribute without values is sent too: deleting with no values removes the
    // whole attribute.
    elements.push_back(
        Element(kBerSequence, {BerInteger(operation, kBerEnumerated), TSecret(attribute.ToBer()).Reveal()}));
  }
  SendAndReceive(Element(kModifyRequest, {BerText(dn), SequenceOf(elements).Reveal()}));
  if (!Succeeded()) return LogOutcome(Format("Modify(%)", dn), false);
  DefaultLog().Log(sllDebug, "Modify(%) n=%", dn, changes.size());
  return true;
}

bool TLdapClient::ModifyAttribute(const std::string& dn, TLdapModifyOp operation,
                                  const TLdapAttribute& attribute) {
  return Modify(dn, std::array{TLdapChange{operation, attribute}});
}

void TLdapClient::RequireEncryption(std::string_view operation) const {
  if (Transmission() != lctEncrypted) throw ELdap(Format("%.% requires encryption", class_name_, operation));
}

bool TLdapClient::ModifyPassword(const std::string& dn, const TSecret& old_password,
                                 const TSecret& new_password) {
  if (!Connected("Modify")) return false;
  RequireEncryption("ModifyPassword");
  // Both changes go in one request, which a server applies as a whole or not at all. Deleting the
  // old value makes the server check the old password, so this is a change by someone who knows
  // it, not a reset.
  return Modify(dn,
                std::array{PasswordChange(lmoDelete, old_password), PasswordChange(lmoAdd, new_password)});
}

bool TLdapClient::ModifyDN(const std::string& dn, std::string_view new_rdn, std::string_view new_superior,
                           bool delete_old_rdn) {
  if (!Connected("ModifyDN")) return false;
  // Without a new superior the field is left out, and the entry is renamed under its present
  // parent.
  SendAndReceive(Element(kModifyDNRequest, {BerText(dn), BerText(new_rdn), BerBoolean(delete_old_rdn),
                                            UnlessEmpty(0, new_superior).Reveal()}));
  return LogOutcome(Format("ModifyDN(%)", dn), Succeeded());
}

bool TLdapClient::Delete(const std::string& dn, bool delete_children) {
  // With 0 levels DeleteEntry makes a single attempt and never looks for children.
  return Connected("Delete") && DeleteEntry(dn, delete_children ? kMaxTreeDepth : 0);
}

bool TLdapClient::DeleteEntry(const std::string& dn, int levels_below) {
  // The content is the DN itself under the request's tag, with no string element inside. The
  // request is kept because it may be sent twice.
  const TSecret request = Element(kDeleteRequest, {dn});
  // The entry itself is tried first, so a leaf costs one request. Only if the server reports
  // children are they listed and deleted the same way, deepest first, before the second try. The
  // first child that fails stops the work.
  SendAndReceive(request);
  // Following an alias would delete its target, which lies elsewhere.
  if (ResultCode() == leNotAllowedOnNonLeaf && levels_below > 0 &&
      SearchAside({.base_dn = dn}, {lssSingleLevel, lsaNeverDeref}) &&
      std::ranges::all_of(search_result_.ObjectNames(false, false),
                          [&](const std::string& child) { return DeleteEntry(child, levels_below - 1); })) {
    SendAndReceive(request);
  }
  return LogOutcome(Format("Delete(%)", dn), Succeeded());
}

bool TLdapClient::Compare(const std::string& dn, std::string_view attribute, std::string_view value) {
  if (!Connected("Compare")) return false;
  const TSecret assertion =
      Element(kBerSequence, {BerText(attribute), Element(kBerOctetString, {value}).Reveal()});
  SendAndReceive(Element(kCompareRequest, {BerText(dn), assertion.Reveal()}));
  // An answer either way is no error.
  constexpr int kAnswers[] = {leSuccess, leCompareFalse, leCompareTrue, leSaslBindInProgress};
  const TLogEventLevel level =
      std::ranges::find(kAnswers, ResultCode()) != std::end(kAnswers) ? sllTrace : sllError;
  // False covers both a different value and a failed request; the result code tells them apart.
  return LogOutcome(Format(R"(Compare("%",%,%))", dn, attribute, value), ResultCode() == leCompareTrue, level,
                    level);
}

std::optional<TExtendedResponse> TLdapClient::Extended(std::string_view oid, std::string_view value) try {
  if (!Connected("Extended")) return std::nullopt;
  TBerReader fields = SendAndReceive(
      Element(kExtendedRequest, {Ber(BerPrimitive(0), {oid}), UnlessEmpty(1, value).Reveal()}));
  if (!LogOutcome(Format("Extended(%)", oid), Succeeded(), sllTrace)) return std::nullopt;
  // Braces evaluate from left to right, so the name in [10] is read before the value in [11], as
  // they arrive. Either may be absent and then comes back empty.
  return TExtendedResponse{std::string(fields.ReadOptional(BerPrimitive(10)).value_or("")),
                           TSecret(fields.ReadOptional(BerPrimitive(11)).value_or(""))};
} catch (const EMalformedBer& error) {
  AbandonMalformed(error);
  return std::nullopt;
}

TSecret TLdapClient::ExtModifyUserPassword(const std::string& dn, const TSecret& old_password,
                                           const TSecret& new_password) try {
  if (dn.empty()) return {};
  // First, so that the checks see the connection that will carry the passwords.
  if (channel_ && !Connected("Extended")) return {};
  RequireEncryption("ExtModifyUserPassword");
  if (BoundUser().empty()) throw ELdap(Format("%.ExtModifyUserPassword cannot be anonymous", class_name_));
  // The fields are the user, the old password and the new one. Leaving out the new one asks the
  // server to generate a password.
  const TSecret request =
      Element(kBerSequence, {Ber(BerPrimitive(0), {dn}), UnlessEmpty(1, old_password.Reveal()).Reveal(),
                             UnlessEmpty(2, new_password.Reveal()).Reveal()});
  const std::optional<TExtendedResponse> response = Extended(kPasswordModify, request.Reveal());
  if (!response) return {};
  // A generated password is the first element of the answer's sequence. Otherwise the caller's own
  // password comes back, so that an empty result is left to mean failure.
  return new_password.Empty() ? TSecret(TBerReader(response->value.Reveal()).Enter().ReadAny())
                              : new_password;
} catch (const EMalformedBer& error) {
  AbandonMalformed(error);
  return {};
}

TVerdict TLdapClient::AddComputer(const TNewComputer& computer) {
  if (!Connected("AddComputer") || !LdapValidName(computer.name)) return {};
  // Checked before the search and the delete, so a refusal leaves an existing account untouched.
  if (!computer.password.Empty()) RequireEncryption("AddComputer");
  // Reads the result text when it is called, so it must follow the failed step before any other
  // request.
  const auto failure = [&](std::string_view step) {
    return TVerdict{false, Format("AddComputer.% failed: %", step, ResultString())};
  };
  // The account of a computer named pc01 is PC01$.
  const std::string account = ToUpper(computer.name) + '$';
  const auto present =
      SearchFirst({DefaultDN(), Format("(sAMAccountName=%)", LdapEscape(account)), {"sAMAccountName"}});
  // No entry can mean no match or a failed search, so the result is checked before the account is
  // taken to be absent.
  if (!Succeeded()) return failure("Search");
  if (present && !computer.delete_if_present) return {false, "Computer is already present"};
  if (present && !Delete(present->object_name)) return failure("Delete");

  TLdapAttributeList attributes({atObjectClass, atCommonName, atName, atSamAccountName},
                                {"computer", computer.name, computer.name, account});
  attributes.SetUserAccountControl(computer.account_control);
  if (!computer.password.Empty()) attributes.AddUnicodePwd(computer.password);
  // A DN and a search filter reserve different characters, hence EscapeDNValue here and LdapEscape
  // in the search.
  const std::string dn = NormalizeDN(Format("CN=%,%", EscapeDNValue(computer.name), computer.parent_dn));
  return Add(dn, attributes) ? TVerdict{true} : failure("Add");
}

}  // namespace zorv

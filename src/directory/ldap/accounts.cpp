#include "directory/ldap/accounts.h"

#include "directory/ldap/names.h"

namespace zorv {
namespace {

constexpr int32_t kPageSize = 1000;
constexpr std::string_view kInChainRule = ":1.2.840.113556.1.4.1941:";

// For each TObjectFilter.
constexpr std::string_view kKindFilters[] = {
    "",
    "(objectClass=*)",
    "(sAMAccountType=805306368)",
    "(objectCategory=group)",
    "(objectClass=contact)",
    "(objectCategory=computer)",
    "(objectCategory=organizationalUnit)",
    "(objectCategory=container)",
    "(objectCategory=builtinDomain)",
    "(objectCategory=domain)",
    "(objectClass=trustedDomain)",
    "(objectCategory=groupPolicyContainer)",
    "(objectClass=serviceConnectionPoint)",
    "(sAMAccountType=805306368)(accountExpires>=1)(accountExpires<=9223372036854775806)",
};
static_assert(std::size(kKindFilters) == ofExpirableUsers + 1);

constexpr TLdapAttributeType kGroupAttributes[] = {
    atDistinguishedName, atName,      atCommonName, atSamAccountName, atDescription,
    atGroupType,         atObjectSid, atObjectGuid, atWhenCreated,    atWhenChanged};
constexpr TLdapAttributeType kUserAttributes[] = {
    atDistinguishedName,  atName,           atCommonName,  atDisplayName, atUserPrincipalName,
    atUserAccountControl, atSamAccountName, atDescription, atMail,        atPrimaryGroupID,
    atObjectSid,          atObjectGuid,     atLastLogon,   atPwdLastSet,  atWhenCreated,
    atWhenChanged};

std::string AnyOf(const TStrings& terms) {
  return terms.size() > 1 ? Format("(|%)", StrJoin(terms, "")) : StrJoin(terms, "");
}

TStrings List(TLdapClient& client, TObjectFilter kind, std::string terms, const TAccountListing& listing) {
  const std::string attribute(AttrTypeName(listing.attribute));
  if (!listing.match.empty()) terms += Format("(%=%)", attribute, LdapEscapeMatch(listing.match));
  const TLdapQuery query{client.DefaultDN(listing.area.base_dn),
                         Format("(&%%%)", kKindFilters[kind], terms, listing.area.custom_filter),
                         {attribute}};
  TStrings values, names;
  const bool whole = client.SearchPages(query, kPageSize, [&] {
    const size_t named = names.size();
    const TStrings page =
        client.SearchResult().ExtractAttributeValues(attribute, listing.object_names ? &names : nullptr);
    values.insert(values.end(), page.begin(), page.end());
    return TLdapClient::TPageUse{.kept = TLdapClient::HeldSize(page) +
                                         TLdapClient::HeldSize(std::span(names).subspan(named))};
  });
  if (listing.object_names) *listing.object_names = whole ? names : TStrings();
  return whole ? values : TStrings();
}

// Null unless exactly one entry has one of the names.
std::shared_ptr<TLdapResult> FindAccount(TLdapClient& client, TObjectFilter kind, const TAccountNames& names,
                                         const TSearchArea& area, TStrings attributes) {
  if (names.account_name.empty() && names.dn.empty() && names.principal_name.empty()) return nullptr;
  std::string filter = ObjectFilterFor(kind, names, area.custom_filter);
  const auto entry =
      client.SearchFirst({client.DefaultDN(area.base_dn), std::move(filter), std::move(attributes)});
  return client.SearchResult().items.size() == 1 ? entry : nullptr;
}

TStrings CustomNames(const TAccountDetails& details) {
  TStrings names = details.custom_names;
  std::ranges::move(AttrTypesToNames(details.custom_types), std::back_inserter(names));
  return names;
}

TStrings Wanted(std::span<const TLdapAttributeType> usual, TLdapAttributeType membership,
                const TAccountDetails& details) {
  TStrings names = AttrTypesToNames(usual);
  if (details.with_membership) names.emplace_back(AttrTypeName(membership));
  std::ranges::move(CustomNames(details), std::back_inserter(names));
  return names;
}

TDateTime TimeOf(const TLdapAttributeList& entry, TLdapAttributeType type) {
  return TDateTime::FromIsoText(entry.Get(type)).value_or(TDateTime());
}

std::optional<uint32_t> RidOf(std::string_view sid) {
  return ParseInteger<uint32_t>(sid.substr(sid.rfind('-') + 1));
}

TLdapObject ObjectOf(const TLdapAttributeList& entry, const TAccountDetails& details) {
  TLdapObject object{.sam_account_name = entry.Get(atSamAccountName),
                     .distinguished_name = entry.Get(atDistinguishedName),
                     .canonical_name = DNToCN(entry.Get(atDistinguishedName), TOnBadName::GiveNothing),
                     .name = entry.Get(atName),
                     .cn = entry.Get(atCommonName),
                     .description = entry.Get(atDescription),
                     .object_sid = entry.Get(atObjectSid),
                     .object_guid = entry.Get(atObjectGuid),
                     .when_created = TimeOf(entry, atWhenCreated),
                     .when_changed = TimeOf(entry, atWhenChanged),
                     .custom_names = CustomNames(details)};
  for (const std::string& name : object.custom_names) object.custom_values.push_back(entry.Get(name));
  return object;
}

}  // namespace

std::string ObjectFilterFor(TObjectFilter kind, const TAccountNames& names, std::string_view custom_filter) {
  TStrings terms;
  if (!names.account_name.empty()) {
    const bool lacks_dollar = kind == ofComputers && !names.account_name.ends_with('$');
    terms.push_back(
        Format("(sAMAccountName=%%)", LdapEscapeName(names.account_name), lacks_dollar ? "$" : ""));
  }
  if (!names.dn.empty()) terms.push_back(Format("(distinguishedName=%)", LdapEscapeDN(names.dn)));
  if (!names.principal_name.empty()) {
    terms.push_back(Format("(userPrincipalName=%)", LdapEscapeName(names.principal_name)));
  }
  if (kind == ofNone && custom_filter.empty()) return AnyOf(terms);
  return Format("(&%%%)", kKindFilters[kind], AnyOf(terms), custom_filter);
}

TStrings GetGroups(TLdapClient& client, TGroupTypes included, TGroupTypes excluded,
                   const TAccountListing& listing) {
  return List(client, ofGroups, ObjectFlagsFilter("groupType", included.ToInteger(), excluded.ToInteger()),
              listing);
}

TStrings GetUsers(TLdapClient& client, TUserAccountControls included, TUserAccountControls excluded,
                  const TAccountListing& listing) {
  return List(client, ofUsers,
              ObjectFlagsFilter("userAccountControl", included.ToInteger(), excluded.ToInteger()), listing);
}

std::optional<TLdapGroup> GetGroupInfo(TLdapClient& client, const TAccountNames& names,
                                       const TAccountDetails& details) {
  std::shared_ptr<TLdapResult> found;
  const auto find = [&] {
    found =
        FindAccount(client, ofGroups, names, {details.base_dn}, Wanted(kGroupAttributes, atMember, details));
    return found != nullptr;
  };
  if (!(details.with_membership ? client.WithRanges(find) : find())) return std::nullopt;
  const TLdapAttributeList& entry = found->attributes;
  return TLdapGroup{ObjectOf(entry, details), RidOf(entry.Get(atObjectSid)).value_or(0), entry.GroupTypes(),
                    details.with_membership ? entry.GetAll(atMember) : TStrings()};
}

std::optional<TLdapUser> GetUserInfo(TLdapClient& client, const TAccountNames& names,
                                     const TAccountDetails& details) {
  const auto found =
      FindAccount(client, ofUsers, names, {details.base_dn}, Wanted(kUserAttributes, atMemberOf, details));
  if (!found) return std::nullopt;
  const TLdapAttributeList& entry = found->attributes;
  return TLdapUser{ObjectOf(entry, details),
                   entry.Get(atUserPrincipalName),
                   entry.Get(atDisplayName),
                   entry.Get(atMail),
                   TimeOf(entry, atPwdLastSet),
                   TimeOf(entry, atLastLogon),
                   details.with_membership ? entry.GetAll(atMemberOf) : TStrings(),
                   entry.UserAccountControl(),
                   ParseInteger<uint32_t>(entry.Get(atPrimaryGroupID)).value_or(0)};
}

std::string GetGroupDN(TLdapClient& client, const std::string& account_name, const TSearchArea& area) {
  const auto found = FindAccount(client, ofGroups, {account_name}, area, {"distinguishedName"});
  return found ? found->attributes.Get(atDistinguishedName) : "";
}

std::optional<uint32_t> GetGroupPrimaryID(TLdapClient& client, const TAccountNames& names,
                                          const TSearchArea& area) {
  const auto found = FindAccount(client, ofGroups, names, area, {"objectSid"});
  return found ? RidOf(found->attributes.Get(atObjectSid)) : std::nullopt;
}

std::optional<TUserIdentity> GetUserDN(TLdapClient& client, const TAccountNames& names,
                                       const TSearchArea& area, TObjectFilter kind) {
  const auto found =
      FindAccount(client, kind, names, area, {"distinguishedName", "primaryGroupID", "objectSid"});
  if (!found || found->attributes.Get(atDistinguishedName).empty()) return std::nullopt;
  const TLdapAttributeList& entry = found->attributes;
  return TUserIdentity{entry.Get(atDistinguishedName), entry.Get(atObjectSid),
                       ParseInteger<uint32_t>(entry.Get(atPrimaryGroupID))};
}

std::optional<TStrings> GetIsMemberOfGroups(TLdapClient& client, const std::string& user_dn,
                                            const TGroupNames& groups, const TSearchArea& area, bool nested) {
  TStrings terms;
  bool valid = LdapValidDistinguishedName(user_dn);
  const auto add_terms = [&](const TStrings& names, std::string_view attribute, auto is_valid) {
    for (const std::string& name : names) {
      if (name.empty()) continue;
      valid = valid && is_valid(name);
      terms.push_back(Format("(%=%)", attribute, LdapEscape(name)));
    }
  };
  add_terms(groups.account_names, "sAMAccountName", LdapValidName);
  add_terms(groups.dns, "distinguishedName", LdapValidDistinguishedName);
  if (!valid || terms.empty()) return std::nullopt;

  const std::string filter = Format("(&%%%(member%=%))", kKindFilters[ofGroups], AnyOf(terms),
                                    area.custom_filter, nested ? kInChainRule : "", LdapEscape(user_dn));
  if (!client.SearchFirst({client.DefaultDN(area.base_dn), filter, {"sAMAccountName"}})) return std::nullopt;
  return client.SearchResult().ExtractAttributeValues("sAMAccountName");
}

}  // namespace zorv

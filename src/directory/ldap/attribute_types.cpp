#include "directory/ldap/attribute_types.h"

#include <map>

namespace zorv {
namespace {

struct TKnownAttribute {
  TLdapAttributeType type;
  std::string_view name;
  TLdapAttributeTypeStorage storage;
  bool multi_valued = false;
};

constexpr bool kMany = true;

constexpr TKnownAttribute kAttributes[] = {
    {atUndefined, "", atsAny},
    {atDistinguishedName, "distinguishedName", atsRawUtf8},
    {atObjectClass, "objectClass", atsRawUtf8, kMany},
    {atObjectCategory, "objectCategory", atsRawUtf8},
    {atAlias, "alias", atsRawUtf8, kMany},
    {atName, "name", atsRawUtf8},
    {atCommonName, "cn", atsRawUtf8},
    {atSurName, "sn", atsRawUtf8},
    {atGivenName, "givenName", atsRawUtf8, kMany},
    {atDisplayName, "displayName", atsRawUtf8},
    {atUserPrincipalName, "userPrincipalName", atsRawUtf8},
    {atUserAccountControl, "userAccountControl", atsIntegerUserAccountControl},
    {atMsdsSupportedEncryptionTypes, "msDS-SupportedEncryptionTypes", atsIntegerMsdsSupportedEncryptionTypes},
    {atSystemFlags, "systemFlags", atsIntegerSystemFlags},
    {atSamAccountName, "sAMAccountName", atsRawUtf8},
    {atSamAccountType, "sAMAccountType", atsIntegerAccountType},
    {atAdminCount, "adminCount", atsInteger},
    {atDescription, "description", atsRawUtf8, kMany},
    {atGenerationQualifier, "generationQualifier", atsRawUtf8},
    {atInitials, "initials", atsRawUtf8},
    {atOrganizationName, "o", atsRawUtf8, kMany},
    {atOrganizationUnitName, "ou", atsRawUtf8, kMany},
    {atMail, "mail", atsRawUtf8},
    {atMemberOf, "memberOf", atsRawUtf8, kMany},
    {atCountryName, "c", atsRawUtf8},
    {atLocalityName, "l", atsRawUtf8},
    {atStateName, "st", atsRawUtf8},
    {atStreetAddress, "street", atsRawUtf8},
    {atTelephoneNumber, "telephoneNumber", atsRawUtf8},
    {atTitle, "title", atsRawUtf8},
    {atSerialNumber, "serialNumber", atsRawUtf8, kMany},
    {atMember, "member", atsRawUtf8, kMany},
    {atOwner, "owner", atsRawUtf8},
    {atGroupType, "groupType", atsIntegerGroupType},
    {atPrimaryGroupID, "primaryGroupID", atsInteger},
    {atNTSecurityDescriptor, "nTSecurityDescriptor", atsSecurityDescriptor},
    {atObjectSid, "objectSid", atsSid},
    {atObjectGuid, "objectGUID", atsGuid},
    {atLogonCount, "logonCount", atsInteger},
    {atBadPwdCount, "badPwdCount", atsInteger},
    {atDnsHostName, "dNSHostName", atsRawUtf8},
    {atAccountExpires, "accountExpires", atsFileTime},
    {atBadPasswordTime, "badPasswordTime", atsFileTime},
    {atLastLogon, "lastLogon", atsFileTime},
    {atLastLogonTimestamp, "lastLogonTimestamp", atsFileTime},
    {atLastLogoff, "lastLogoff", atsFileTime},
    {atLockoutTime, "lockoutTime", atsFileTime},
    {atPwdLastSet, "pwdLastSet", atsFileTime},
    {atMcsAdmPwdExpirationTime, "ms-MCS-AdmPwdExpirationTime", atsFileTime, kMany},
    {atWhenCreated, "whenCreated", atsTextTime},
    {atWhenChanged, "whenChanged", atsTextTime},
    {atOperatingSystem, "operatingSystem", atsRawUtf8},
    {atOperatingSystemVersion, "operatingSystemVersion", atsRawUtf8},
    {atServicePrincipalName, "servicePrincipalName", atsRawUtf8, kMany},
    {atUnicodePwd, "unicodePwd", atsUnicodePwd},
    {atAccountNameHistory, "accountNameHistory", atsRawUtf8, kMany},
    {atTokenGroups, "tokenGroups", atsSid, kMany},
};
static_assert(std::size(kAttributes) == atTokenGroups + 1 &&
              std::ranges::is_sorted(kAttributes, {}, &TKnownAttribute::type));

constexpr TAttributeName kAlternateNames[] = {
    {"commonName", atCommonName},
    {"surname", atSurName},
    {"countryName", atCountryName},
    {"localityName", atLocalityName},
    {"stateOrProvinceName", atStateName},
    {"streetAddress", atStreetAddress},
    {"organizationName", atOrganizationName},
    {"organizationalUnitName", atOrganizationUnitName},
};

}  // namespace

TAttributeName LookUpAttribute(std::string_view name) {
  static const auto types = [] {
    std::map<std::string_view, TLdapAttributeType, TLessIgnoreCase> all;
    for (const TKnownAttribute& known : kAttributes) all.emplace(known.name, known.type);
    for (const TAttributeName& alternate : kAlternateNames) all.emplace(alternate.name, alternate.type);
    return all;
  }();
  const auto found = types.find(name);
  return found == types.end() ? TAttributeName{name} : TAttributeName{found->first, found->second};
}

std::string_view AttrTypeName(TLdapAttributeType type) { return kAttributes[type].name; }

TStrings AttrTypesToNames(std::span<const TLdapAttributeType> types) {
  TStrings names;
  for (const TKnownAttribute& known : std::span(kAttributes).subspan(1)) {
    if (std::ranges::count(types, known.type) > 0) names.emplace_back(known.name);
  }
  return names;
}

TLdapAttributeTypeStorage AttrTypeStorage(TLdapAttributeType type) { return kAttributes[type].storage; }

bool IsMultiValued(TLdapAttributeType type) { return kAttributes[type].multi_valued; }

}  // namespace zorv

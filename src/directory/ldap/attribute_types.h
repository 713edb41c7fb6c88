// The attributes of Active Directory that the client knows.
#pragma once

#include <string_view>

#include "directory/ldap/named_enum.h"

namespace zorv {

// How a value is read.
ZORV_NAMED_ENUM(TLdapAttributeTypeStorage, atsAny, atsRawUtf8, atsInteger, atsIntegerUserAccountControl,
                atsIntegerSystemFlags, atsIntegerGroupType, atsIntegerAccountType,
                atsIntegerMsdsSupportedEncryptionTypes, atsFileTime, atsTimeSpan, atsTextTime, atsSid,
                atsGuid, atsSecurityDescriptor, atsUnicodePwd)

ZORV_NAMED_ENUM(TLdapAttributeType, atUndefined, atDistinguishedName, atObjectClass, atObjectCategory,
                atAlias, atName, atCommonName, atSurName, atGivenName, atDisplayName, atUserPrincipalName,
                atUserAccountControl, atMsdsSupportedEncryptionTypes, atSystemFlags, atSamAccountName,
                atSamAccountType, atAdminCount, atDescription, atGenerationQualifier, atInitials,
                atOrganizationName, atOrganizationUnitName, atMail, atMemberOf, atCountryName, atLocalityName,
                atStateName, atStreetAddress, atTelephoneNumber, atTitle, atSerialNumber, atMember, atOwner,
                atGroupType, atPrimaryGroupID, atNTSecurityDescriptor, atObjectSid, atObjectGuid,
                atLogonCount, atBadPwdCount, atDnsHostName, atAccountExpires, atBadPasswordTime, atLastLogon,
                atLastLogonTimestamp, atLastLogoff, atLockoutTime, atPwdLastSet, atMcsAdmPwdExpirationTime,
                atWhenCreated, atWhenChanged, atOperatingSystem, atOperatingSystemVersion,
                atServicePrincipalName, atUnicodePwd, atAccountNameHistory, atTokenGroups)

struct TAttributeName {
  // A view and not a copy: for a name that is not known it lasts no longer than the text that was
  // looked up.
  std::string_view name;
  // Stays atUndefined until something sets it, so a value built from a name alone counts as
  // unknown.
  TLdapAttributeType type = atUndefined;
};

// A known name, whatever its case, comes back in its usual spelling; any other as it is, with atUndefined.
TAttributeName LookUpAttribute(std::string_view name);
// For callers that need no spelling. An unknown name is no error here; it gives atUndefined.
inline TLdapAttributeType AttributeNameType(std::string_view name) { return LookUpAttribute(name).type; }

// Goes the other way, from a type to a name fit for a request; the password changes name their
// attribute with it.
std::string_view AttrTypeName(TLdapAttributeType type);
// Borrows the types for the call only; the names come back in a list that the caller owns.
TStrings AttrTypesToNames(std::span<const TLdapAttributeType> types);
// There are far fewer storages than types, so several types share one, and a storage alone does
// not identify an attribute.
TLdapAttributeTypeStorage AttrTypeStorage(TLdapAttributeType type);
// Depends on the type alone, not on how many values an entry happens to hold.
bool IsMultiValued(TLdapAttributeType type);

}  // namespace zorv

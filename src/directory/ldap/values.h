// Stored values as texts for people and as JSON.
#pragma once

#include <string>
#include <string_view>

#include "base/enum_set.h"
#include "base/json.h"
#include "base/secret.h"
#include "directory/ldap/attribute_types.h"

namespace zorv {

ZORV_NAMED_ENUM(TLdapResultOption, roTypesOnly, roSortByName, roAutoRange, roNoDCAtRoot, roObjectNameAtRoot,
                roObjectNameWithoutDCAtRoot, roCanonicalNameAtRoot, roCommonNameAtRoot, roNoObjectName,
                roWithCanonicalName, roAllValuesAsArray, roKnownValuesAsArray, roNoSddlDomainRid,
                roSddlKnownUuid, roRawValues, roRawBoolean, roRawUac, roRawFlags, roRawGroupType,
                roRawAccountType, roRawEncryptionTypes)
using TLdapResultOptions = TEnumSet<TLdapResultOption>;

// A value that does not fit its storage stays as it is, or becomes hexadecimal when it is not UTF-8.
// `domain_sid` is a SID's text, for the short names in security descriptors.
std::string AttributeValueMakeReadable(std::string_view value, TLdapAttributeTypeStorage storage,
                                       std::string_view domain_sid = {});

TJson AttributeValueToVariant(std::string_view value, TLdapAttributeTypeStorage storage,
                              TLdapResultOptions options, std::string_view domain_sid = {});

// The password in double quotes, as UTF-16LE.
TSecret UnicodePwdValue(const TSecret& password);

}  // namespace zorv

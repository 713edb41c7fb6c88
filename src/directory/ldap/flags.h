// The meanings of Active Directory's integer attributes.
#pragma once

#include "directory/ldap/named_enum.h"

namespace zorv {

ZORV_NAMED_ENUM(TUserAccountControl, uacScript = 0x1, uacAccountDisable = 0x2, uacHomeDirRequired = 0x8,
                uacLockedOut = 0x10, uacPasswordNotRequired = 0x20, uacPasswordCannotChange = 0x40,
                uacPasswordUnencrypted = 0x80, uacTempDuplicateAccount = 0x100, uacNormalAccount = 0x200,
                uacInterDomainTrusted = 0x800, uacWorkstationTrusted = 0x1000, uacServerTrusted = 0x2000,
                uacPasswordDoNotExpire = 0x10000, uacLogonAccount = 0x20000, uacSmartcardRequired = 0x40000,
                uacKerberosTrustedForDelegation = 0x80000, uacKerberosNotDelegated = 0x100000,
                uacKerberosDesOnly = 0x200000, uacKerberosRequirePreAuth = 0x400000,
                uacPasswordExpired = 0x800000, uacKerberosTrustedToDelegate = 0x1000000,
                uacKerberosNoPac = 0x2000000, uacPartialSecretsRodc = 0x4000000,
                uacUserUseAesKeys = 0x80000000)
using TUserAccountControls = TFlags<TUserAccountControl>;

ZORV_NAMED_ENUM(TGroupType, gtBuiltIn = 0x1, gtGlobal = 0x2, gtDomainLocal = 0x4, gtUniversal = 0x8,
                gtAppBasic = 0x10, gtAppQuery = 0x20, gtSecurity = 0x80000000)
using TGroupTypes = TFlags<TGroupType>;

ZORV_NAMED_ENUM(TSystemFlag, sfAttrNotReplicated = 0x1, sfAttrReqPartialSetMember = 0x2,
                sfAttrIsConstructed = 0x4, sfAttrIsOperational = 0x8, sfSchemaBaseObject = 0x10,
                sfAttrIsRdn = 0x20, sfDomainDisallowMove = 0x4000000, sfDomainDisallowRename = 0x8000000,
                sfConfigAllowLimitedMove = 0x10000000, sfConfigAllowMove = 0x20000000,
                sfConfigAllowRename = 0x40000000, sfConfigDisallowDelete = 0x80000000)
using TSystemFlags = TFlags<TSystemFlag>;

ZORV_NAMED_ENUM(TMsdsSupportedEncryptionType, metDesCbcCrc = 0x1, metDecCbcMd5 = 0x2, metRc4Hmac = 0x4,
                metAes128CtsHmacSha1 = 0x8, metAes256CtsHmacSha1 = 0x10)
using TMsdsSupportedEncryptionTypes = TFlags<TMsdsSupportedEncryptionType>;

ZORV_NAMED_ENUM(TSamAccountType, satUnknown = -1, satGroup = 0x10000000, satNonSecurityGroup = 0x10000001,
                satAlias = 0x20000000, satNonSecurityAlias = 0x20000001, satUserAccount = 0x30000000,
                satMachineAccount = 0x30000001, satTrustAccount = 0x30000002, satAppBasicGroup = 0x40000000,
                satAppQueryGroup = 0x40000001)

}  // namespace zorv

#pragma once

#include <string>

#include "base/errors.h"
#include "directory/ldap/named_enum.h"

namespace zorv {

class ELdap : public EError {
 public:
  using EError::EError;
};

// The result codes.
ZORV_NAMED_ENUM(TLdapError, leUnknown = -1, leSuccess = 0, leOperationsError = 1, leProtocolError = 2,
                leTimeLimitExceeded = 3, leSizeLimitExceeded = 4, leCompareFalse = 5, leCompareTrue = 6,
                leAuthMethodNotSupported = 7, leStrongerAuthRequired = 8, leReferral = 10,
                leAdminLimitExceeded = 11, leUnavailableCriticalExtension = 12, leConfidentalityRequired = 13,
                leSaslBindInProgress = 14, leNoSuchAttribute = 16, leUndefinedAttributeType = 17,
                leInappropriateMatching = 18, leConstraintViolation = 19, leAttributeOrValueExists = 20,
                leInvalidAttributeSyntax = 21, leNoSuchObject = 32, leAliasProblem = 33,
                leInvalidDNSyntax = 34, leIsLeaf = 35, leAliasDereferencingProblem = 36,
                leInappropriateAuthentication = 48, leInvalidCredentials = 49,
                leInsufficientAccessRights = 50, leBusy = 51, leUnavailable = 52, leUnwillingToPerform = 53,
                leLoopDetect = 54, leSortControlMissing = 60, leOffsetRangeError = 61, leNamingViolation = 64,
                leObjectClassViolation = 65, leNotAllowedOnNonLeaf = 66, leNotAllowedOnRDN = 67,
                leEntryAlreadyExists = 68, leObjectClassModsProhibited = 69, leResultsTooLarge = 70,
                leAffectsMultipleDSAs = 71, leControlError = 76, leOther = 80, leServerDown = 81,
                leLocalError = 82, leEncodingError = 83, leDecodingError = 84, leTimeout = 85,
                leAuthUnknown = 86, leFilterError = 87, leUserCanceled = 88, leParamError = 89,
                leNoMemory = 90, leConnectError = 91, leNotSupported = 92, leControlNotFound = 93,
                leNoResultsReturned = 94, leMoreResultsToReturn = 95, leClientLoop = 96,
                leReferralLimitExceeded = 97, leInvalidResponse = 100, leAmbiguousResponse = 101,
                leTlsNotSupported = 112, leIntermediateResponse = 113, leUnknownType = 114, leCanceled = 118,
                leNoSuchOperation = 119, leTooLate = 120, leCannotCancel = 121, leAssertionFailed = 122,
                leAuthorizationDenied = 123, leEsyncRefreshRequired = 4096, leNoOperation = 16654)

TLdapError LdapErrorOf(int code);
// "invalidCredentials (#49)"
std::string RawLdapErrorString(int code);
// The same, with the Windows error that a refused login names, and the server's message in brackets.
std::string DescribeLdapFailure(int code, std::string_view message);

}  // namespace zorv

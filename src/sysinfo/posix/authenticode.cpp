/*
 * Answers the signature checks on POSIX by throwing ENotAvailable with one shared service text,
 * without looking at the path given.
 */
#include "sysinfo/authenticode.h"

#include "base/errors.h"

namespace zorv {

constexpr std::string_view kService = "Authenticode verification";

int64_t VerifyExeTrust(const std::string&) { throw ENotAvailable(kService); }
TSignatureVerdict CheckExeSigningCertificate(const std::string&) { throw ENotAvailable(kService); }
TCodeSigner CheckMsiSignature(const std::string&) { throw ENotAvailable(kService); }

}  // namespace zorv

#pragma once

#include <string_view>

#include "base/errors.h"

namespace zorv {

// Defined in a file that the build writes from ZORV_CODE_SIGNING_CERTIFICATE; empty when that is not set.
std::string_view EmbeddedCodeSigningCertificate();

// The maker's public certificate, byte for byte as it was given to the build.
inline std::string_view GetCodeSigningCertificatePem() {
  const std::string_view pem = EmbeddedCodeSigningCertificate();
  if (pem.empty()) throw EError("No code-signing certificate was built into this module");
  return pem;
}

}  // namespace zorv

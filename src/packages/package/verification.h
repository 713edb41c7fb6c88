// Both checks raise unless they pass, and give the fingerprint of the signer.
#pragma once

#include <string>

#include "crypto/signature_checker.h"
#include "packages/package/package.h"

namespace zorv {

// Checks the attributes alone, as an index entry has them. Without a checker it raises.
std::string CheckControlSignature(const TZorvPackage& package, const TZorvSignatureChecker* checker,
                                  bool ignore_dates = false);

struct TVerifyOptions {
  bool ignore_missing_files = false;  // as a stripped package has them
  bool ignore_dates = false;
};

// Checks a sources folder: the manifest's signature, the signer's right to sign scripts, and every file.
// Empty folders that are missing are created.
std::string CheckPackageSignature(const TZorvPackage& package, const TZorvSignatureChecker& checker,
                                  const TVerifyOptions& options = {});

}  // namespace zorv

// From package files to sources folders. A stripped package is one without its payload: only the control,
// the signature files, the icon and the scripts.
#pragma once

#include <string>

#include "crypto/signature_checker.h"
#include "packages/package/package.h"

namespace zorv {

struct TExtractOptions {
  std::string target_folder;                       // empty: a new temporary one
  const TZorvSignatureChecker* checker = nullptr;  // none: nothing is verified
  bool ignore_missing_files = false;
};

// Gives the new sources path. After a failure the target folder and the sources path are as they were.
std::string UnzipPackage(TZorvPackage& package, const TExtractOptions& options = {});
void RemoveSources(TZorvPackage& package);

// The bytes of an archive.
std::string GetStrippedPackage(const TZorvPackage& package);

// Brings the sources folder to the state of the stripped package, and deletes what that does not list. A
// payload that does not match raises before anything changes. The signature is not checked.
void MergeStrippedPackage(TZorvPackage& package, std::string bytes);
void MergeStrippedPackageFile(TZorvPackage& package, const std::string& path);

}  // namespace zorv

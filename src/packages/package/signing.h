// A package is signed twice: its control attributes, and the manifest of all its files. Whatever can refuse
// is asked before any file changes.
#pragma once

#include <string>

#include "crypto/json_signer.h"
#include "packages/package/package.h"
#include "packages/package/sources.h"

namespace zorv {

// The certificates are PEM or PKCS#12; both paths may name one file.
TZorvSigner LoadPackageSigner(const std::string& certificate_path, const std::string& key_path,
                              const TSecret& password);

// Every signature gives the package a new UUID.
void SignControl(TPackageControl& control, const TZorvSigner& signer, bool keep_signature_date = false);

struct TSignOptions {
  bool keep_signature_date = false;
  TExclusions excluded;  // a package file loses the files, and keeps what the masks match without listing it
};

// Signs the package file, else the sources folder, and gives the manifest's signature in Base64. A file
// whose name holds its former MD5 is renamed.
std::string SignPackage(TZorvPackage& package, const TZorvSigner& signer, const TSignOptions& options = {});
// The same for the package file or sources folder at the path.
std::string SignPackageAt(const std::string& path, const TZorvSigner& signer,
                          const TSignOptions& options = {});

struct TResignOptions {
  TExclusions excluded;        // items to drop; there are no defaults
  bool check_scripts = false;  // takes in changed and added scripts, which needs a code-signing certificate
};

// Signs a sources folder again after its control has changed. The payload is not read, and need not be there.
std::string ResignSources(TZorvPackage& package, const TZorvSigner& signer,
                          const TResignOptions& options = {});

// The control file stays as it is.
void UnsignSources(TZorvPackage& package);

}  // namespace zorv

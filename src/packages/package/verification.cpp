#include "packages/package/verification.h"

#include "base/encoding.h"
#include "base/format.h"
#include "crypto/pem.h"
#include "packages/package/integrity.h"
#include "platform/files.h"

namespace zorv {
namespace {

std::string ReadSignature(const TZorvPackage& package) {
  if (!package.HasFile(kSignatureFile)) {
    throw EZorvNotSigned(Format("The package % in % does not contain a signature.",
                                package.GetAsRequirement(), package.sources_path));
  }
  std::string signature = FromBase64(FileToString(package.SourceFile(kSignatureFile))).value_or("");
  if (signature.empty()) {
    throw EZorvBadSignature(Format("The package % in % has an invalid base64 signature",
                                   package.GetAsRequirement(), package.sources_path));
  }
  return signature;
}

std::string CheckSigner(const TZorvPackage& package, const TZorvSignatureChecker& checker,
                        std::string_view manifest_text, std::string_view signature, bool ignore_dates) try {
  const std::string pem = package.GetCertificate();
  const TX509CertificatesChain chain = pem.empty() ? TX509CertificatesChain() : PemToCertificatesChain(pem);
  if (chain.empty()) {
    throw EZorvBadCertificate(
        "No certificate found in the package. Is the package signed with Zorv version prior to 1.5 ?");
  }
  const TX509Certificate& signer = chain.front();
  const TVerdict verdict = checker.CheckTrustedAuthority(manifest_text, signature, {signer}, ignore_dates,
                                                         package.GetSignatureDate());
  if (!verdict) {
    throw EZorvBadSignature("Signature can not be checked with any of certificates:\r\n" + verdict.reason);
  }
  if (package.HasAnyScript() && !signer.IsCodeSigning()) {
    throw EZorvBadCertificate("Package has package script but certificate is not a code signing");
  }
  return signer.Fingerprint();
} catch (const EError& error) {
  throw EZorvBadSignature(Format("CheckPackageSignature failed for %. Signer %\r\n%",
                                 package.GetAsRequirement(), package.GetAttribute("signer"), error.what()));
}

}  // namespace

std::string CheckControlSignature(const TZorvPackage& package, const TZorvSignatureChecker* checker,
                                  bool ignore_dates) {
  if (package.GetAttribute("signature").empty()) {
    throw EZorvNotSigned(
        Format("Package control % on repo % is not signed", package.GetAsRequirement(), package.repo_name));
  }
  if (!checker) throw EZorvMissingCertificate("No trusted verifier to check control signature");
  const TVerdict verdict =
      checker->CheckDocument(package.GetAttributesData(), {.ignore_dates = ignore_dates});
  if (!verdict) {
    throw SSLVerifyException(Format("SSL signature verification failed for control % : %",
                                    package.GetAsRequirement(), verdict.reason));
  }
  return package.GetAttribute("signer_fingerprint");
}

std::string CheckPackageSignature(const TZorvPackage& package, const TZorvSignatureChecker& checker,
                                  const TVerifyOptions& options) {
  const std::string& folder = package.sources_path;
  if (!folder.empty() && !package.HasSources()) {
    throw EZorvNotSourcesDirPackage(Format("% is not a valid package directory.", folder));
  }
  package.RequireSources();
  if (!package.HasFile(kManifestFile)) {
    throw EZorvNotSigned(Format("The package % in % does not contain the % file with content fingerprints.",
                                package.GetAsRequirement(), folder, FileName(kManifestFile)));
  }
  // Read once, so that the files are compared with the very bytes whose signature was checked.
  const std::string manifest_text = FileToString(package.SourceFile(kManifestFile));
  const TManifest manifest = ParseManifest(manifest_text, package.SourceFile(kControlFolder));
  std::string fingerprint =
      CheckSigner(package, checker, manifest_text, ReadSignature(package), options.ignore_dates);

  const TFolderDifferences differences = CompareWithManifest(
      folder, manifest,
      {.ignore_missing_files = options.ignore_missing_files, .create_missing_folders = true});
  if (!differences.problems.empty()) {
    throw EZorvCorruptedFiles(Format("Error in package % in %, files corrupted, SHA not matching for %.",
                                     package.GetAsRequirement(), folder, StrJoin(differences.problems, ",")));
  }
  differences.Repair();
  return fingerprint;
}

}  // namespace zorv

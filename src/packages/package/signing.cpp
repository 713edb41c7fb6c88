#include "packages/package/signing.h"

#include "base/encoding.h"
#include "base/format.h"
#include "base/owners.h"
#include "crypto/canonical_json.h"
#include "crypto/pem.h"
#include "packages/package/file_access.h"
#include "packages/package/layout.h"
#include "packages/package/manifest.h"
#include "packages/package/names.h"
#include "packages/package/target_os.h"
#include "platform/files.h"

namespace zorv {
namespace {

std::string Sha256(std::string_view bytes) { return HexDigest(THashKind::Sha256, bytes); }

TStrings ScriptFiles() { return TStrings(kPackageScriptFiles.begin(), kPackageScriptFiles.end()); }

std::string_view FirstPemBlock(std::string_view text) {
  const size_t begin = text.find("-----BEGIN");
  const size_t end = text.find("-----END", begin);
  if (end == text.npos) return {};
  return text.substr(begin, std::min(text.find('\n', end), text.size()) - begin);
}

// The four files that signing writes.
struct TSignedTexts {
  TSignedTexts(const TPackageControl& package, const TZorvSigner& signer)
      : control(package.AsControlText()), certificates(signer.GetCertificatesPem()) {}

  void Seal(std::string manifest_text, const TZorvSigner& signer) {
    manifest = std::move(manifest_text);
    signature = ToBase64(signer.SignDigest(manifest));
  }

  TPackageFiles Files() const {
    return {{kControlFile, control},
            {kCertificateFile, certificates},
            {kManifestFile, manifest},
            {kSignatureFile, signature}};
  }

  std::string control;
  std::string certificates;
  std::string manifest;
  std::string signature;
};

TSignedTexts SignFiles(const TZorvPackage& package, const TZorvSigner& signer, const TExclusions& excluded,
                       IProgressNotification& step) {
  TManifest manifest =
      BuildManifest(package, {.excluded = excluded,
                              .forbidden = signer.HasCodeSigningCertificate() ? TStrings() : ScriptFiles(),
                              .notification = &step});
  TSignedTexts texts(package, signer);
  manifest.push_back({kControlFile, Sha256(texts.control)});
  manifest.push_back({kCertificateFile, Sha256(texts.certificates)});
  texts.Seal(EscapeNonAscii(ManifestToText(std::move(manifest))), signer);
  return texts;
}

// The file is signed by now, so a name that cannot be had is no failure.
void RenamePackageFile(TZorvPackage& package, const std::string& name) {
  const std::string path = JoinPath({ParentPath(package.local_path), name});
  if (!TryRename(package.local_path, path)) return;
  package.SetAttribute("filename", name);
  package.local_path = path;
}

std::string SignPackageFile(TZorvPackage& package, const TZorvSigner& signer, const TExclusions& excluded,
                            IProgressNotification& step) {
  const TSignedTexts texts = [&] {
    try {
      return SignFiles(package, signer, excluded, step);
    } catch (const EZorvPackageSignError&) {
      throw EZorvBadCertificate(
          Format("Certificate % doesn't allow to sign packages with package scripts (%) file.",
                 signer.SignerDescription(), StrJoin(ScriptFiles(), ", ")));
    }
  }();
  const std::string name = Md5FromPackageFileName(package.local_path).empty() ? package.GetFilename()
                                                                              : MakePackageFilename(package);
  RewritePackageFile(package.local_path, excluded.files, texts.Files(), *package.progress);
  package.UpdateFileAttributes(step);
  if (name != package.GetFilename()) RenamePackageFile(package, name);
  SetFileDateUtc(package.local_path, package.GetSignatureDate());
  return texts.signature;
}

std::string WriteToSources(TZorvPackage& package, const TSignedTexts& texts) {
  WriteFilesTogether(package.sources_path, texts.Files());
  package.ClearModified();
  return texts.signature;
}

void RefreshScriptItems(const TZorvPackage& package, const TZorvSigner& signer, const TExclusions& excluded,
                        TManifest& manifest) {
  for (const char* script : kPackageScriptFiles) {
    const auto is_script = [&](const TManifestItem& item) { return SameText(item.path, script); };
    const std::string path = package.SourceFile(script);
    if (!FileExists(path)) continue;
    if (std::ranges::none_of(manifest, is_script) && !excluded.IsExcludedPath(script))
      manifest.push_back({script});
    const std::string digest = FileHexDigest(THashKind::Sha256, TFile::OpenToPublish(path));
    for (TManifestItem& item : manifest) {
      if (!is_script(item) || item.digest == digest) continue;
      if (!signer.HasCodeSigningCertificate()) {
        throw EZorvPackageSignError(
            Format("The certificate is not code signing, % is not allowed.", item.path));
      }
      item.digest = digest;
    }
  }
}

}  // namespace

TZorvSigner LoadPackageSigner(const std::string& certificate_path, const std::string& key_path,
                              const TSecret& password) {
  const auto content_of = [](const std::string& path) {
    return TSecret(FileExists(path) ? FileToString(path) : "");
  };
  const TSecret certificate_file = content_of(certificate_path);
  const std::string& certificates = certificate_file.Reveal();
  const std::string_view own = key_path == certificate_path ? "" : FirstPemBlock(certificates);
  const TSecret key_data(Format(own.empty() ? "%%" : "%\n%", own, content_of(key_path).Reveal()));
  std::optional<TRSAPrivateKey> key = TRSAPrivateKey::TryRead(key_data.Reveal(), password.Reveal());
  if (!key) throw EZorvBadKeyPassword(kUnreadableKeyData);
  TX509CertificatesChain chain = IsPemText(certificates)
                                     ? ReadPemCertificates(certificates)
                                     : Pkcs12ToCertificatesChain(certificates, password.Reveal());
  // A package signed with another key could never be verified against the certificate that it carries.
  if (!KeyFitsChain(*key, chain)) {
    throw EZorvBadCertificate(
        Format("The private key % does not belong to the certificate %", key_path, certificate_path));
  }
  return TZorvSigner(std::move(*key), std::move(chain));
}

void SignControl(TPackageControl& control, const TZorvSigner& signer, bool keep_signature_date) {
  // Verifiers see the values as they read back from the control text, so that is the form to sign.
  TPackageControl stored;
  stored.ParseControlText(control.AsControlText());
  NewPackageUuid(stored);
  TJsonObject document = stored.GetAttributesData();
  signer.SignDocument(document, {.names = BuildControlAttributeOrder(),
                                 .join_names = true,
                                 .date = keep_signature_date ? control.GetSignatureDate() : NowUtc()});
  control.SetAttributesFromDoc(std::move(document));
}

std::string SignPackageAt(const std::string& path, const TZorvSigner& signer, const TSignOptions& options) {
  TZorvPackage package;
  package.ReadControl(path);
  if (!package.HasLocalFile() && !package.HasSources()) {
    throw EError(
        Format("Can't sign package %, no valid localpath or sourcespath given: % is no package file nor "
               "a folder with %",
               package.GetAsRequirement(), path, kControlFile));
  }
  return SignPackage(package, signer, options);
}

std::string SignPackage(TZorvPackage& package, const TZorvSigner& signer, const TSignOptions& options) {
  NormalizeTargetOs(package, false);
  package.UpdateIconSha256sum();
  const bool is_file = package.HasLocalFile();
  if (!is_file && !package.HasSources()) {
    throw EError(
        Format("Can't sign package %, no valid localpath or sourcespath given", package.GetAsRequirement()));
  }
  // Such a package could never be installed.
  if (package.GetPackage().empty()) {
    throw EZorvBadControl(Format("Can't sign package %, its control gives no package name",
                                 is_file ? package.local_path : package.sources_path));
  }
  SignControl(package, signer, options.keep_signature_date);
  package.content.clear();

  TExclusions excluded = options.excluded.OrDefaults();
  excluded.files.insert(excluded.files.end(),
                        {kSignatureFile, kManifestFile, kControlFile, kCertificateFile});
  const auto step = package.progress->StartStep(
      Format("Signing package %", is_file ? package.local_path : package.sources_path), "", -1);
  const TScopeExit finish([&] { step->Finish(); });
  if (is_file) return SignPackageFile(package, signer, excluded, *step);
  return WriteToSources(package, SignFiles(package, signer, excluded, *step));
}

std::string ResignSources(TZorvPackage& package, const TZorvSigner& signer, const TResignOptions& options) {
  package.RequireSources();
  if (!package.HasFile(kManifestFile)) {
    throw EZorvNotSigned(
        Format("The package % in % does not contain the % manifest file with files fingerprints",
               package.GetAsRequirement(), package.sources_path, FileName(kManifestFile)));
  }
  TManifest manifest =
      ParseManifest(FileToString(package.SourceFile(kManifestFile)), package.SourceFile(kControlFolder));
  std::erase_if(manifest,
                [&](const TManifestItem& item) { return options.excluded.IsExcludedPath(item.path); });
  if (options.check_scripts) RefreshScriptItems(package, signer, options.excluded, manifest);

  package.UpdateIconSha256sum();
  SignControl(package, signer);
  package.content.clear();
  TSignedTexts texts(package, signer);
  for (TManifestItem& item : manifest) {
    if (item.path == kControlFile) item.digest = Sha256(texts.control);
    if (item.path == kCertificateFile) item.digest = Sha256(texts.certificates);
  }
  texts.Seal(ManifestToText(std::move(manifest)), signer);
  return WriteToSources(package, texts);
}

void UnsignSources(TZorvPackage& package) {
  package.DeleteAttributes(
      {"signer", "signer_fingerprint", "signature", "signature_date", "signed_attributes"});
  if (package.HasSources()) {
    for (const char* name : {kManifestFile, kSignatureFile, kCertificateFile})
      RemoveFile(package.SourceFile(name));
  }
  package.content.clear();
}

}  // namespace zorv

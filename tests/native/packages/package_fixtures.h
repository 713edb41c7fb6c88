// Packages, signers and published indexes for the tests of this folder.
#pragma once

#include <map>

#include "base/format.h"
#include "native/certificates.h"
#include "native/testing.h"
#include "packages/package/building.h"
#include "packages/package/signing.h"
#include "packages/package/verification.h"
#include "packages/repo/repo.h"
#include "platform/find_files.h"

namespace zorv {

using TFileMap = std::map<std::string, std::string>;

// Draws nothing. It is canceled from the first step whose title starts with `cancel_at`.
struct TQuietProgress : IProgressNotification {
  // The flag is set on the step and not on this object, so a test can change `cancel_at` and go on
  // with the same progress. The step gets no `cancel_at` of its own, so steps started below it are
  // not canceled by title.
  std::shared_ptr<IProgressNotification> StartStep(std::string_view title, std::string_view,
                                                   int64_t) override {
    auto step = std::make_shared<TQuietProgress>();
    // An empty `cancel_at` must be tested first, since every title starts with the empty text and
    // all steps would be canceled.
    step->canceled = !cancel_at.empty() && title.starts_with(cancel_at);
    return step;
  }
  bool GetCanceled() override { return canceled; }
  void SetCanceled(bool value) override { canceled = value; }
  void Progress(int64_t, int64_t) override {}
  void Update(std::string_view, int64_t, int64_t) override {}
  void Finish() override {}

  std::string cancel_at;
  bool canceled = false;
};

// `name` selects a pair of test files: "plain-signer" loads plain-signer.crt and plain-signer.key.
inline TZorvSigner Signer(const std::string& name = "signer") {
  return LoadPackageSigner(CertificatePath(name + ".crt"), CertificatePath(name + ".key"), {});
}

// It also knows "signer", since a control names its certificate without holding it.
inline TZorvSignatureChecker RootChecker() {
  return TZorvSignatureChecker(CertificateData("ca.crt") + CertificateData("signer-chain.crt"));
}

// Every file below the folder with its content, and every folder with "/".
inline TFileMap Snapshot(const std::string& folder) {
  TFileMap files;
  for (const std::string& path : FindFiles(folder, "*", {.folders = true, .recursive = true})) {
    // The cut drops the folder and one separator, so `folder` must come without a closing one:
    // "/t/out" and "/t/out/data/x" give "data/x".
    files[ReplaceAll(path.substr(folder.size() + 1), "\\", "/")] =
        FileExists(path) ? FileToString(path) : "/";
  }
  return files;
}

inline TStrings EntryNames(const TZipReader& zip) {
  TStrings names;
  for (const TZipEntry& entry : zip.Entries()) names.push_back(entry.name);
  return names;
}

// Entries follow the sorted order of the map. They are stored uncompressed, so a test can find and
// replace text in the bytes of the archive.
inline std::string ZipOf(const TFileMap& files) {
  TZipWriter writer;
  for (const auto& [name, content] : files) writer.AddBytes(name, content, TZipMethod::Stored);
  return writer.Commit();
}

// Two repos made with the same `cache` share its files but no state in memory, as two processes
// would.
inline std::shared_ptr<TZorvRepo> QuietRepo(const std::string& url, const std::string& cache) {
  auto repo = std::make_shared<TZorvRepo>(url);
  repo->progress = std::make_shared<TQuietProgress>();
  repo->Configure([&](TRepoSettings& settings) { settings.local_root_path = cache; });
  return repo;
}

// An index archive with one trusted entry for each name.
inline std::string IndexOf(const TStrings& names) {
  // The fingerprint in the entries and ssl/signer.crt in the archive come from the same
  // certificate, so the two agree.
  const std::string pem = CertificateData("self-signed.crt");
  const std::string fingerprint = TX509Certificate(pem).Fingerprint();
  std::string text;
  for (const std::string& name : names) {
    text += Format("package: %\nversion: 1\nfilename: %.zorv\nsigner_fingerprint: %\n\n", name, name,
                   fingerprint);
  }
  return ZipOf({{"Packages", text}, {"ssl/signer.crt", pem}});
}

inline TStrings Column(const TJsonArray& entries, std::string_view name = "package") {
  TStrings texts;
  for (const TJson& entry : entries) texts.push_back(entry[name].AsText());
  return texts;
}

class TPackageTest : public testing::Test {
 protected:
  // The version is part of the folder name, so packages of several versions can stand side by side
  // in one test. The package keeps a pointer to the fixture's `progress` and must not outlive it.
  TZorvPackage Sources(const TFileMap& files = {{"setup.py", "install()"}, {"data/é.bin", "payload"}},
                       std::string_view version = "1.0-1") {
    TZorvPackage package("demo-tool", version, "base");
    package.progress = &progress;
    const std::string folder = Format("sources-%/", version);
    for (const auto& [name, content] : files) scratch.Write(folder + name, content);
    package.SaveControl(WithTrailingSeparator(scratch / folder));
    return package;
  }

  TZorvPackage Open(const std::string& path) {
    TZorvPackage package;
    package.progress = &progress;
    // A fatal ASSERT_TRUE needs a function that returns void, so a failure is recorded here and
    // the package is returned all the same.
    EXPECT_TRUE(package.LoadControlFromFile(path));
    return package;
  }

  // `sources` is a copy: building sets attributes such as `local_path` on it, and the caller's
  // package keeps its own. The result stands for the archive.
  TZorvPackage SignedFile(TZorvPackage sources, const std::string& signer = "signer") {
    TZorvPackage package = Open(BuildPackage(sources));
    SignPackage(package, Signer(signer));
    return package;
  }

  TScratchFolder scratch;
  TQuietProgress progress;
  const TZorvSignatureChecker checker = RootChecker();
};

}  // namespace zorv

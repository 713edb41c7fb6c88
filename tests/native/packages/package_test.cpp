/*
 * Builds, signs, extracts, damages and merges small packages in a scratch folder, and compares the
 * exact error or the files left behind. A package object stands for a sources folder, an archive
 * or bytes in memory, and most tests move one between the first two with BuildPackage, SignPackage
 * and UnzipPackage. Tests of a refused operation take a Snapshot before it and expect the same one
 * after it, so a leftover temporary file fails them too. Tampering is done on the disk, behind the
 * object, and the package is then opened again.
 */
#include "package_fixtures.h"
#include "packages/package/extraction.h"
#include "packages/package/integrity.h"
#include "packages/package/names.h"

namespace zorv {
namespace {

using Package = TPackageTest;
using testing::EndsWith;

// A setup.pyc is dropped at the root but kept in "sub", and .git is left out whole. The mask
// removes logs/1.log but not its folder, which stays as the entry "logs/".
TEST_F(Package, BuildsWhatIsNotExcluded) {
  TZorvPackage package = Sources({{"photo.JPG", "jjjjjjjj"},
                                  {".git/x", ""},
                                  {"setup.pyc", ""},
                                  {"sub/setup.pyc", ""},
                                  {"logs/1.log", ""}});
  // Into its own folder, twice: neither the former file nor the temporary one may go in.
  for (int round = 0; round < 2; ++round)
    BuildPackage(package, package.sources_path, {.masks = {"*\\[0-9].log"}});
  const TZipReader zip(package.local_path);
  EXPECT_THAT(EntryNames(zip), ElementsAre("photo.JPG", "ZORV/control", "logs/", "sub/setup.pyc"));
  // Method 0 is stored and 8 is deflated. Eight equal letters would shrink, so the photo is not
  // stored for want of any gain.
  EXPECT_EQ(zip.Find("photo.JPG")->method, 0);
  EXPECT_EQ(zip.Find("ZORV/control")->method, 8);
  EXPECT_EQ(FileName(package.local_path), "demo-tool_1.0-1_PROD.zorv");
  EXPECT_EQ(package.GetAttribute("md5sum"), FileHexDigest(THashKind::Md5, package.local_path));

  EXPECT_THAT(ERROR_OF(BuildPackage(package, scratch / "none")), StartsWith("Bad directory "));
  package.SetAttribute("architecture", "x64, x86");
  // Both values are in the list, but the attribute takes one of them and not a combination.
  EXPECT_EQ(ERROR_OF(BuildPackage(package)), "Architecture should be one of (armhf,arm,x86,arm64,x64,all)");
  // This comes last, since the folder no longer counts as package sources once its control is
  // gone.
  RemoveFile(package.SourceFile(kControlFile));
  EXPECT_THROW(BuildPackage(package), EZorvNotSourcesDirPackage);
}

TEST_F(Package, SavesItsControlOnlyWhenAllowed) {
  TZorvPackage package("pc.example", "3", "host");
  package.progress = &progress;
  // No archive or folder has been given to the package yet, so there is nowhere to look for a
  // script.
  EXPECT_THROW(package.HasScript(psSetup), EZorvBadSetup);
  const std::string path = BuildManagementPackage(package, scratch.Path());
  EXPECT_EQ(path, scratch / "pc.example.zorv");
  // The archive is rewritten behind the back of `package`, whose attributes still equal the
  // control in it. The script's name has a capital, and HasAnyScript must still find it below.
  RewritePackageFile(path, {}, {{"Setup.py", "x"}}, progress);
  // Nothing differs from the control in the archive, so nothing is saved and no error is raised.
  // After IncrementBuild there is a difference, and the same call throws unless overwriting is
  // asked for with `true`.
  EXPECT_FALSE(package.SaveControl());
  IncrementBuild(package);
  EXPECT_EQ(ERROR_OF(package.SaveControl()), "control file already exist in ZORV file " + path);
  // The value returned is the control that was replaced, hence version 3, while the file now holds
  // version 4.
  EXPECT_EQ(package.SaveControl("", true).value().GetVersion(), "3");
  EXPECT_FALSE(package.GetModified());
  EXPECT_EQ(Open(path).GetVersion(), "4");
  EXPECT_TRUE(Open(path).HasAnyScript());

  TZorvPackage in_memory;
  in_memory.content = FileToString(path);
  // Entries are found whatever the case and the direction of the slash: this name matches
  // ZORV/control.
  EXPECT_TRUE(in_memory.HasFile("zorv\\CONTROL"));
  EXPECT_THROW(in_memory.OpenZipWriter(), EError);
  // The scratch folder itself holds no control. The failed reading still makes the package forget
  // the archive it stood for.
  EXPECT_FALSE(package.ReadControl(scratch.Path()));
  EXPECT_EQ(package.local_path, "");
}

// All the packages here share the fixture's `progress`, so setting `cancel_at` once decides where
// the next operation stops: while the old archive is read, or later while the new one is written.
TEST_F(Package, ACancelLeavesTheOldFile) {
  TZorvPackage sources = Sources(), package = SignedFile(sources);
  const TFileMap before = Snapshot(scratch.Path());
  for (const char* step : {"Zip reading", "Zip write"}) {
    progress.cancel_at = step;
    EXPECT_EQ(ERROR_OF(SignPackage(package, Signer())), "Canceled by user");
  }
  // `cancel_at` is still "Zip write" from the last round of the loop.
  EXPECT_EQ(ERROR_OF(package.SaveControl("", true)), "Canceled by user");
  progress.cancel_at = "Building";
  EXPECT_EQ(ERROR_OF(BuildPackage(sources)), "Canceled by user");
  progress.cancel_at = "Zip reading";
  EXPECT_EQ(ERROR_OF(UnzipPackage(package, {scratch / "out"})), "Canceled by user");
  // One comparison covers every operation above: the signed archive has its old bytes, no
  // temporary file is left and "out" was not created.
  EXPECT_EQ(Snapshot(scratch.Path()), before);
}

// Values can change when they are written as control text and read again: spaces and line ends
// around a text, a number given as a name, a null. A signature made over the values in memory
// would then fail on the package read from the disk, so it has to cover the form that is read
// back.
TEST_F(Package, TheControlSignatureCoversTheValuesAsTheyReadBack) {
  TZorvPackage package = Sources();
  EXPECT_THROW(CheckControlSignature(package, &checker), EZorvNotSigned);
  package.SetAttributesFromArray(
      {"description", " é \r\nb\n", "installed_size", "12", "name", 7, "editor", nullptr});
  SignPackage(package, Signer());
  // The check runs on a package loaded anew from the folder and not on the object that was signed.
  TZorvPackage read = Open(package.sources_path);
  EXPECT_EQ(CheckControlSignature(read, &checker), Signer().Chain().front().Fingerprint());
  EXPECT_THROW(CheckControlSignature(read, nullptr), EZorvMissingCertificate);
  // The new dependency exists in memory alone. The check compares the attributes the object holds
  // now, so it fails without any change on the disk.
  read.AddDepends({"evil"});
  EXPECT_THROW(CheckControlSignature(read, &checker), SSLVerifyException);
}

TEST_F(Package, EachTamperingHasItsError) {
  TZorvPackage package = SignedFile(Sources());
  const std::string folder = scratch / "out";
  // Every call starts from a fresh extraction, so damages do not add up. The folder is opened
  // again before the check, so that a changed control is really read.
  const auto error_after = [&](const TFileMap& written, const std::string& removed = "") {
    RemoveSources(package);
    UnzipPackage(package, {folder, &checker});
    for (const auto& [name, content] : written) scratch.Write("out/" + name, content);
    if (!removed.empty()) RemoveFile(package.SourceFile(removed));
    return ERROR_OF(CheckPackageSignature(Open(folder), checker));
  };
  const auto corrupted = [&](const std::string& name) {
    return Format("Error in package demo-tool(=1.0-1) in %, files corrupted, SHA not matching for %.", folder,
                  PathInFolder(folder, name));
  };
  EXPECT_EQ(error_after({{"data/é.bin", "other"}}), corrupted("data/é.bin"));
  // An empty file that the manifest does not list is enough to refuse the package.
  EXPECT_EQ(error_after({{"data/added", ""}}), corrupted("data/added"));
  EXPECT_EQ(error_after({{kControlFile, package.AsControlText() + "\ndepends: evil"}}),
            corrupted(kControlFile));
  EXPECT_EQ(error_after({}, "setup.py"), corrupted("setup.py"));
  // The folder still lacks setup.py from the call just above, and `package` points to that folder.
  // The missing file is the one difference that this option has to forgive.
  EXPECT_NO_THROW(CheckPackageSignature(package, checker, {.ignore_missing_files = true}));

  const std::string failed = "CheckPackageSignature failed for demo-tool(=1.0-1). Signer Test Signer\r\n";
  // With an empty manifest every file would be an unlisted one, yet the error is about the
  // signature: the manifest must be proved authentic before the files are compared with it.
  EXPECT_THAT(error_after({{kManifestFile, "[]"}}),
              StartsWith(failed + "Signature can not be checked with any"));
  EXPECT_THAT(error_after({}, kCertificateFile), StartsWith(failed + "No certificate found in the package."));
  EXPECT_THAT(error_after({{kSignatureFile, "!"}}), EndsWith("has an invalid base64 signature"));
  EXPECT_THAT(error_after({}, kSignatureFile), EndsWith("does not contain a signature."));
  EXPECT_THAT(error_after({}, kManifestFile), EndsWith("manifest.sha256 file with content fingerprints."));

  // The content stays intact here and the signer alone changes. The first two certificates cannot
  // be verified with the checker, while the third is refused for its kind.
  for (const auto& [signer, error] : {std::pair{"self-signed", "Signature can not be checked"},
                                      {"expired", "Signature can not be checked"},
                                      {"plain-signer", "certificate is not a code signing"}}) {
    RemoveSources(package);
    TZorvPackage foreign = Open(UnzipPackage(package, {folder}));
    ResignSources(foreign, Signer(signer));
    EXPECT_THAT(ERROR_OF(CheckPackageSignature(foreign, checker)), HasSubstr(error));
  }
}

TEST_F(Package, IntegrityIsRepairedOnlyAsAskedAndOnlyInside) {
  TZorvPackage package = Sources();
  // An empty folder is recorded at signing too, so its later absence counts as damage. Its parent
  // "empty" stays below and is not reported.
  EnsureFolder(package.SourceFile("empty/deep"));
  SignPackage(package, Signer());
  const TFileMap whole = Snapshot(scratch.Path());
  RemoveEmptyFolder(package.SourceFile("empty/deep"));
  StringToFile(package.SourceFile("extra"), "");
  // Without repair options, missing and added paths come back in one list and nothing is touched.
  EXPECT_THAT(CheckFilesIntegrity(package),
              ElementsAre(package.SourceFile("empty/deep"), package.SourceFile("extra")));
  const TIntegrityOptions repair{.remove_extra_files = true, .create_missing_folders = true};
  EXPECT_THAT(CheckFilesIntegrity(package, repair), IsEmpty());
  EXPECT_EQ(Snapshot(scratch.Path()), whole);

  // The first manifest has a good entry before the one that leaves the folder: a repair that acted
  // while reading would leave a trace of "a". The others have a backslash path, an entry without
  // digest, an object instead of an array, and broken JSON.
  for (const char* manifest : {R"([["a",""],["../x",""]])", R"([["..\\x","1"]])", R"([["a"]])", "{}", "["}) {
    StringToFile(package.SourceFile(kManifestFile), manifest);
    // Taken after the bad manifest is written. It covers the parent of the sources folder, where
    // "../x" would appear.
    const TFileMap before = Snapshot(scratch.Path());
    EXPECT_EQ(ERROR_OF(CheckFilesIntegrity(package, repair)),
              Format("Manifest file in % is invalid.", package.SourceFile("ZORV")));
    EXPECT_EQ(Snapshot(scratch.Path()), before);
  }
}

TEST_F(Package, AFailedExtractionLeavesTheTargetAsItWas) {
  TZorvPackage package = SignedFile(Sources());
  // The archive now has an entry its manifest does not know. This one is skipped by the
  // extraction, which still verifies the rest.
  RewritePackageFile(package.local_path, {}, {{"ZORV/signature", "legacy"}}, progress);
  // Without a folder in the options, the extraction chooses one itself and returns its path.
  const std::string first = UnzipPackage(package, {.checker = &checker});
  EXPECT_THAT(first, EndsWith("-zorv"));
  EXPECT_FALSE(package.HasFile("ZORV/signature"));
  EXPECT_EQ(FileToString(package.GetCertificateFile()), CertificateData("signer.crt"));

  // The script is replaced and the manifest is not, so the signature still holds and the digest of
  // setup.py does not.
  RewritePackageFile(package.local_path, {"setup.py"}, {{"setup.py", "evil()"}}, progress);
  scratch.Write("mine/setup.py", "mine");
  scratch.Write("mine/notes", "mine");
  scratch.Write("blocked/data", "a file where a folder must go");
  const TFileMap before = Snapshot(scratch.Path());
  // The targets are a folder with a file of the same name, one whose parent does not exist either,
  // and one where a file named "data" stands in the way. The last also reports corrupted files and
  // not a failure to write, so the content is judged before it is put in place.
  for (const char* target : {"mine", "new/deep", "blocked"}) {
    EXPECT_THROW(UnzipPackage(package, {scratch / target, &checker}), EZorvCorruptedFiles);
    EXPECT_EQ(Snapshot(scratch.Path()), before);
    // A failure must not redirect the package to the target: it still points to the first
    // extraction.
    EXPECT_EQ(package.sources_path, first);
  }
  RemoveSources(package);

  package.local_path =
      scratch.Write("unsafe.zorv", ReplaceAll(ZipOf({{"a", ""}, {"zz/x", ""}}), "zz/x", "../x"));
  // The name was swapped in the bytes of the archive for one of the same length, four characters,
  // so its offsets and sizes still hold. Entry "a" comes first and is harmless, yet not even the
  // target folder is made.
  EXPECT_THAT(ERROR_OF(UnzipPackage(package, {scratch / "out"})),
              HasSubstr("Unsafe filename ../x in zip file"));
  EXPECT_FALSE(FolderExists(scratch / "out"));
}

TEST_F(Package, AStrippedPackageIsEditedAndMergedBack) {
  TZorvPackage sources = Sources();
  // The year lies past 2038, where a signed 32-bit count of seconds ends, and late on December 31
  // a slip between UTC and local time can change the year. The date has to survive building,
  // extraction and stripping.
  const TDateTime later = *TDateTime::FromIsoText("2100-12-31T22:00:00");
  SetFileDateUtc(sources.SourceFile("setup.py"), later);
  TZorvPackage full = SignedFile(sources);
  UnzipPackage(full, {scratch / "full"});
  // Stripping leaves out data/é.bin but keeps the signed manifest that lists it.
  TZorvPackage stripped = Open(scratch.Write("stripped.zorv", GetStrippedPackage(full)));
  const TZipReader stripped_zip(stripped.local_path);
  EXPECT_THAT(EntryNames(stripped_zip),
              ElementsAre("setup.py", kControlFile, kManifestFile, kSignatureFile, kCertificateFile));
  EXPECT_EQ(stripped_zip.Find("setup.py")->modified, later);
  stripped = Open(UnzipPackage(stripped, {scratch / "edit", &checker, true}));
  IncrementBuild(stripped);
  scratch.Write("edit/update_package.py", "update()");

  // IncrementBuild changed the object alone, so this snapshot still has the old control. The
  // refusal below must come before the new version or any signature is written.
  const TFileMap unsigned_edit = Snapshot(scratch.Path());
  EXPECT_EQ(ERROR_OF(ResignSources(stripped, Signer("plain-signer"), {.check_scripts = true})),
            "The certificate is not code signing, update_package.py is not allowed.");
  EXPECT_EQ(Snapshot(scratch.Path()), unsigned_edit);
  scratch.Write("edit/setup.py", "changed()");
  ResignSources(stripped, Signer(), {.check_scripts = true});
  // The payload is not in this folder, but its entry is carried over from the former manifest.
  // Without it the merged package would have an unlisted file.
  EXPECT_THAT(FileToString(stripped.SourceFile(kManifestFile)), HasSubstr("data/é.bin"));
  const std::string edited = BuildPackage(stripped);

  // The two changes are treated differently: a payload with another digest stops the merge, while
  // the extra file is not named in the error and is gone after a successful merge.
  scratch.Write("full/extra", "");
  scratch.Write("full/data/é.bin", "another payload");
  const TFileMap mismatching = Snapshot(scratch.Path());
  EXPECT_EQ(ERROR_OF(MergeStrippedPackageFile(full, edited)),
            "Errors in files when merging back stripped package: " + full.SourceFile("data/é.bin"));
  EXPECT_THROW(MergeStrippedPackageFile(full, scratch / "none"), ESystemError);
  EXPECT_EQ(Snapshot(scratch.Path()), mismatching);

  scratch.Write("full/data/é.bin", "payload");
  MergeStrippedPackageFile(full, edited);
  // Joined, the three texts equal the version alone, so the path of the old archive and its md5sum
  // must both be empty: the merged folder no longer matches that archive.
  EXPECT_EQ(full.GetVersion() + full.local_path + full.GetAttribute("md5sum"), "1.0-2");
  EXPECT_NO_THROW(CheckPackageSignature(full, checker));

  UnsignSources(full);
  EXPECT_THAT(FindFiles(full.SourceFile("ZORV"), "*", {.full_paths = false}), ElementsAre("control"));
  // Resigning needs a former signature to start from. SignPackage is the call for a folder that
  // has none.
  EXPECT_THROW(ResignSources(full, Signer()), EZorvNotSigned);
}

}  // namespace
}  // namespace zorv

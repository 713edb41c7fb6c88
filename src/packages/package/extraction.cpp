/*
 * Moves files between a package's zip and its sources folder. Unzipping checks the entry names,
 * extracts under an undo log, and commits only after the signature check, if one was asked for.
 * Merging a stripped package instead compares the folder and the incoming files with a manifest,
 * stops on any problem, and only then deletes, writes and reloads the control. Both directions of
 * stripping share one table of file names.
 */
#include "packages/package/extraction.h"

#include "base/format.h"
#include "base/owners.h"
#include "common/temp_files.h"
#include "packages/package/integrity.h"
#include "packages/package/undo_log.h"
#include "packages/package/verification.h"
#include "platform/files.h"

namespace zorv {
namespace {

// Stripping copies these entries and merging reads no others, so a file added here takes part in
// both.
constexpr std::string_view kStrippedPackageFiles[] = {kPackageScriptFiles[psSetup],
                                                      kPackageScriptFiles[psUpdatePackage],
                                                      kControlFile,
                                                      kManifestFile,
                                                      kSignatureFile,
                                                      kCertificateFile,
                                                      kIconFile};
constexpr std::string_view kLegacySignatureFiles[] = {"ZORV/signature", "ZORV/manifest.sha1"};

// The checks come before the opening so that the error names the operation and the package.
TZipReader OpenPackageFile(const TZorvPackage& package, std::string_view operation) {
  const std::string subject = Format("%: Package %", operation, package.GetAsRequirement());
  if (package.local_path.empty()) throw EZorvNotAPackage(subject + " is not downloaded");
  if (!package.HasLocalFile()) {
    throw EZorvNotAPackage(Format("% zipped file % does not exists", subject, package.local_path));
  }
  return package.OpenZipReader().value();
}

void ExtractEntries(const TZorvPackage& package, TZipReader& zip, const std::string& target, TUndoLog& undo) {
  for (const TZipEntry& entry : zip.Entries()) {
    try {
      // The log has to hear of a path before the extraction touches it, while the former state is
      // still there to be kept.
      undo.WillChange(AbsolutePath(PathInFolder(target, entry.name)));
      zip.Extract(entry, target);
    } catch (const EZipProgressCanceled&) {
      throw;
    } catch (const EError&) {
      throw EZorvCorruptedFiles(
          Format("Unzip Package %: Failed to Unzip all files from zip % to dir %. Error on file %",
                 package.GetAsRequirement(), package.local_path, target, entry.name));
    }
  }
}

// Those of the stripped package's files that its manifest accounts for.
TPackageFiles ReadStrippedFiles(TZipReader& zip, const TManifest& manifest) {
  TPackageFiles files;
  for (const std::string_view name : kStrippedPackageFiles) {
    const TZipEntry* entry = zip.Find(name);
    if (!entry) continue;
    // The signature files are accepted by name, the others only if the manifest lists them; the
    // rest is silently left out. The archive's spelling is kept for those, since it is what the
    // manifest's paths are compared with.
    if (TextInList(name, kManifestSignatureFiles)) {
      files.push_back({std::string(name), zip.Read(*entry)});
    } else if (std::ranges::count(manifest, entry->name, &TManifestItem::path) > 0) {
      files.push_back({entry->name, zip.Read(*entry)});
    }
  }
  return files;
}

}  // namespace

std::string UnzipPackage(TZorvPackage& package, const TExtractOptions& options) {
  TZipReader zip = OpenPackageFile(package, "UnzipPackage");
  // Every name is checked before the first file is written, so a bad one late in the archive
  // leaves nothing extracted.
  for (const TZipEntry& entry : zip.Entries()) {
    if (IsSafeRelativePath(entry.name)) continue;
    throw EZorvCorruptedFiles(Format("Unzip Package %: Unsafe filename % in zip file %.",
                                     package.GetAsRequirement(), entry.name, package.local_path));
  }
  const std::string target = options.target_folder.empty()
                                 ? NewTempPath({.extension = "-zorv", .remove_at_exit = true})
                                 : AbsolutePath(options.target_folder);
  TUndoLog undo;
  // Comes before EnsureFolder, so a target that did not exist yet can be taken away again.
  undo.WillChange(target);
  EnsureFolder(target);
  ExtractEntries(package, zip, target, undo);
  // Extracted along with the rest, then removed under the log, so a rollback covers them too.
  for (const std::string_view name : kLegacySignatureFiles) {
    undo.WillChange(PathInFolder(target, name));
    RemoveFile(PathInFolder(target, name));
  }

  // The signature check is given only the package, so its sources path must already point to the
  // new folder. If the check raises, the guard puts the former path back.
  std::string former_path = std::exchange(package.sources_path, target);
  TScopeExit restore_path([&] { package.sources_path = std::move(former_path); });
  if (options.checker) {
    CheckPackageSignature(package, *options.checker, {.ignore_missing_files = options.ignore_missing_files});
  }
  // Both guards are released only here, after the last step that can reject the files.
  restore_path.Dismiss();
  undo.Commit();
  return target;
}

void RemoveSources(TZorvPackage& package) {
  // The path is emptied before the removal starts, so a removal that fails does not leave the
  // package pointing to a half-deleted folder.
  if (package.HasSources()) RemoveTree(std::exchange(package.sources_path, {}));
}

std::string GetStrippedPackage(const TZorvPackage& package) {
  const TZipReader zip = OpenPackageFile(package, "GetStrippedPackage");
  // Made without a path, this writer hands the archive's bytes back from Commit. Files the package
  // lacks are skipped.
  TZipWriter stripped;
  for (const std::string_view name : kStrippedPackageFiles) {
    if (const TZipEntry* entry = zip.Find(name)) stripped.CopyEntry(zip, *entry);
  }
  return stripped.Commit();
}

void MergeStrippedPackage(TZorvPackage& package, std::string bytes) {
  package.RequireSources();
  TZipReader zip = TZipReader::FromBytes(std::move(bytes));
  // The incoming manifest is preferred, and the one in the sources folder serves when the archive
  // has none.
  const TZipEntry* manifest_entry = zip.Find(kManifestFile);
  const TManifest manifest =
      manifest_entry ? ParseManifest(zip.Read(*manifest_entry), package.SourceFile(kControlFolder))
                     : ReadSourcesManifest(package);
  const TPackageFiles incoming = ReadStrippedFiles(zip, manifest);
  // Incoming files are judged by their new content, not by what the folder holds now, so an
  // outdated "setup.py" on disk is no problem when its replacement matches.
  const TFolderDifferences differences = CompareWithManifest(
      package.sources_path, manifest, {.remove_extra_files = true, .create_missing_folders = true}, incoming);
  if (!differences.problems.empty()) {
    throw EZorvCorruptedFiles(
        Format("Errors in files when merging back stripped package: %", StrJoin(differences.problems, ",")));
  }
  // Removal comes first, since to Windows an extra "Setup.py" and an incoming "setup.py" are one file.
  differences.Repair();
  // Written before the control is read again, so the attributes come from the merged file. The
  // digest and content of the former archive are emptied after that.
  WriteFilesTogether(package.sources_path, incoming);
  package.ReadControl();
  package.SetAttribute("md5sum", "");
  package.content.clear();
}

void MergeStrippedPackageFile(TZorvPackage& package, const std::string& path) {
  MergeStrippedPackage(package, FileToString(path));
}

}  // namespace zorv

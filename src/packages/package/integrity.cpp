/*
 * Compares a sources folder with its manifest and sorts what differs into problems, files to
 * remove and folders to create. CompareWithManifest only looks; the folder changes when Repair is
 * called on the result, so a caller can refuse first. The manifest's items are checked one by one,
 * and the paths met on the way then show which files in the folder are extra.
 */
#include "packages/package/integrity.h"

#include <unordered_set>

#include "base/format.h"
#include "platform/files.h"

namespace zorv {
namespace {

using TPathSet = std::unordered_set<std::string>;

// A file that cannot be read counts as a mismatch, so it is listed as a problem and the comparison
// goes on.
bool HasDigest(const std::string& path, std::string_view digest) {
  try {
    return FileHexDigest(THashKind::Sha256, path) == digest;
  } catch (const ESystemError&) {
    return false;
  }
}

// Signature files are passed over, as the manifest need not list them. An extra file reached
// through a link is reported as a problem even when removal is on, so nothing behind a link is
// deleted.
void FindExtraFiles(const std::vector<TSourceEntry>& entries, const TPathSet& listed, bool remove,
                    TFolderDifferences& differences) {
  for (const TSourceEntry& entry : entries) {
    if (entry.is_folder) {
      FindExtraFiles(entry.children, listed, remove, differences);
    } else if (!listed.contains(entry.path) && !TextInList(entry.name, kManifestSignatureFiles)) {
      (remove && !entry.behind_link ? differences.files_to_remove : differences.problems)
          .push_back(entry.path);
    }
  }
}

}  // namespace

void TFolderDifferences::Repair() const {
  for (const std::string& path : files_to_remove) {
    // A file that is already gone is fine; only one that is still there raises.
    if (!RemoveFile(path) && FileExists(path)) throw EZorvException(Format("Unable to delete %", path));
  }
  // Done after the removals, since an extra file may hold the name that a missing folder needs.
  for (const std::string& path : folders_to_create) EnsureFolder(path);
}

TFolderDifferences CompareWithManifest(const std::string& folder, const TManifest& manifest,
                                       const TIntegrityOptions& options, const TPackageFiles& incoming) {
  TFolderDifferences differences;
  TStrings missing_folders;
  TPathSet listed;
  for (const TManifestItem& item : manifest) {
    const std::string path = PathInFolder(folder, item.path);
    // An item without a digest stands for a folder, which only has to exist.
    if (item.digest.empty()) {
      if (!FolderExists(path)) missing_folders.push_back(path);
      continue;
    }
    // Recorded whether or not the content matches, so a changed file is reported once and not
    // taken for an extra one as well.
    listed.insert(path);
    const auto pending = std::ranges::find(incoming, item.path, &TPackageFile::name);
    // The incoming content goes before the file on disk, and the file on disk before the option. A
    // missing file thus passes only with ignore_missing_files, and a changed one does not pass
    // even then.
    const bool matches = pending != incoming.end()
                             ? HexDigest(THashKind::Sha256, pending->content) == item.digest
                         : FileExists(path) ? HasDigest(path, item.digest)
                                            : options.ignore_missing_files;
    if (!matches) differences.problems.push_back(path);
  }
  // Missing folders are a problem unless they may be created; as problems they come after those of
  // the listed files.
  TStrings& folders = options.create_missing_folders ? differences.folders_to_create : differences.problems;
  folders.insert(folders.end(), missing_folders.begin(), missing_folders.end());
  FindExtraFiles(ListSources(folder), listed, options.remove_extra_files, differences);
  return differences;
}

TManifest ReadSourcesManifest(const TZorvPackage& package) {
  const std::string folder = package.SourceFile(kControlFolder);
  if (!package.HasFile(kManifestFile))
    throw EZorvBadSignature(Format("No manifest file in % directory.", folder));
  return ParseManifest(FileToString(package.SourceFile(kManifestFile)), folder);
}

TStrings CheckFilesIntegrity(const TZorvPackage& package, const TIntegrityOptions& options) {
  if (package.sources_path.empty()) {
    throw EZorvNotSourcesDirPackage(
        Format("Package % (path %) is not unzipped, checking corrupted files is not supported.",
               package.GetAsRequirement(), package.local_path));
  }
  if (!package.HasSources()) {
    throw EZorvNotSourcesDirPackage(
        Format("% is not a valid package directory.", package.GetAsRequirement()));
  }
  const TFolderDifferences differences =
      CompareWithManifest(package.sources_path, ReadSourcesManifest(package), options);
  // Runs even when there are problems, which are returned and not raised. Without the options to
  // remove or create, both of its lists are empty and it changes nothing.
  differences.Repair();
  return differences.problems;
}

}  // namespace zorv

/*
 * Turns a package into a zip file, either from its sources folder or from its control text alone.
 * Both builders first check the version and architecture and set "filename" from them, then write
 * through a zip writer that must be committed, and store the path in local_path last. The sources
 * route also checks the folder's layout, lists the files with the exclusions applied, and walks
 * that list level by level while a progress step follows the work.
 */
#include "packages/package/building.h"

#include "base/format.h"
#include "common/temp_files.h"
#include "packages/package/file_access.h"
#include "packages/package/names.h"
#include "platform/files.h"

namespace zorv {
namespace {

// Formats that are compressed already.
constexpr std::string_view kStoredExtensions[] = {".msi", ".jpg", ".zip", ".z",    ".7z",
                                                  ".gz",  ".png", ".mp4", ".exe",  ".cab",
                                                  ".bz2", ".deb", ".rpm", ".msix", ".dat"};

// Within one level the files go in before the subfolders. The whole recursion shares "added", so
// its growth shows whether a subfolder contributed anything.
void AddFolderToZip(TZipWriter& writer, const std::vector<TSourceEntry>& entries, const std::string& zip_path,
                    TStrings& added) {
  for (const TSourceEntry& file : entries) {
    // An earlier build may lie inside the zipped folder and must not be packed into its successor.
    // The names are compared first, so IsSameFile is asked only about entries that are called the
    // same.
    const bool is_earlier_build =
        SameText(FileName(file.name), FileName(zip_path)) && IsSameFile(file.path, zip_path);
    if (file.is_folder || file.is_system || is_earlier_build) continue;
    const bool stored = TextInListIgnoreCase(FileExtension(file.name), kStoredExtensions);
    writer.AddFile(file.name, file.path, stored ? TZipMethod::Stored : TZipMethod::Deflated);
    added.push_back(file.path);
  }
  for (const TSourceEntry& folder : entries) {
    if (!folder.is_folder) continue;
    const size_t count = added.size();
    AddFolderToZip(writer, folder.children, zip_path, added);
    // Only a folder with nothing added below it needs an entry of its own. If "a" holds just an
    // empty "b", then "b" is added, the count goes from 0 to 1 and "a" is skipped. A folder whose
    // files were all left out counts as empty too.
    if (added.size() > count) continue;
    writer.AddFolder(folder.name);
    added.push_back(folder.name);
  }
}

// The checks go from the outside in, so the message names the outermost thing that is missing.
void CheckSourcesLayout(const TZorvPackage& package) {
  const auto error = [&](std::string_view missing) {
    return EZorvNotSourcesDirPackage(
        Format("Error building package %: There is no %", package.GetPackage(), missing));
  };
  if (package.sources_path.empty()) throw error("sources path");
  const std::string folder = package.SourceFile(kControlFolder);
  if (!FolderExists(folder)) throw error("ZORV directory in " + package.sources_path);
  if (!FileExists(package.SourceFile(kControlFile))) throw error("control file in ZORV directory " + folder);
}

// Checks what the name is made of, and sets "filename".
void NamePackageFile(TZorvPackage& package, std::string_view error_prefix) {
  GetParsedVersion(package);
  if (!IsArchitectureValid(package)) {
    const TStrings known(std::begin(kPackageArchitectures), std::end(kPackageArchitectures));
    throw EZorvBadControl(Format("%Architecture should be one of (%)", error_prefix, StrJoin(known, ",")));
  }
  package.SetAttribute("filename", MakePackageFilename(package));
}

}  // namespace

TStrings ZipFolder(const std::string& zip_path, const std::string& folder, const TExclusions& excluded,
                   std::shared_ptr<IProgressNotification> notification) {
  // Listed first, since the writer's temporary file may lie inside the folder.
  const std::vector<TSourceEntry> entries = ListSources(folder, excluded);
  TZipWriter writer(zip_path);
  writer.SetProgress(ZipProgressProxy(std::move(notification)));
  TStrings added;
  AddFolderToZip(writer, entries, zip_path, added);
  // Until this call a file already at zip_path stays as it was, also when a canceled notification
  // ends the work with an exception.
  writer.Commit();
  return added;
}

// The local path is emptied before the checks and set again only after the zip is complete, so a
// build that raises leaves the package without one.
std::string BuildPackage(TZorvPackage& package, std::string target_folder, const TExclusions& excluded) {
  package.local_path.clear();
  CheckSourcesLayout(package);
  NamePackageFile(package, "");
  // Sources in "/work/app" give "/work" as the target.
  if (target_folder.empty()) target_folder = AbsolutePath(package.SourceFile(".."));
  if (!FolderExists(target_folder)) {
    throw EError(Format("Bad directory % for package % build", target_folder, package.GetPackage()));
  }
  const std::string path = AbsolutePath(JoinPath({target_folder, package.GetFilename()}));
  const auto step = package.progress->StartStep(Format("Building package %", path), "", -1);
  ZipFolder(path, package.sources_path, excluded.OrDefaults(), step);
  package.local_path = path;
  package.content.clear();
  package.UpdateFileAttributes(*step);
  step->Finish();
  return path;
}

std::string BuildManagementPackage(TZorvPackage& package, std::string target_folder) {
  if (!package.sources_path.empty()) {
    throw EError(Format("Package % must not have local sources, can't build management package",
                        package.GetPackage()));
  }
  NamePackageFile(package, Format("Package % (%): ", package.GetPackage(), package.GetPackageUuid()));
  const bool temporary = target_folder.empty();
  if (temporary) target_folder = GetZorvTempDir();
  if (!FolderExists(target_folder)) {
    throw EError(Format("Bad target directory % for package build", target_folder));
  }
  const std::string path = JoinPath({AbsolutePath(target_folder), package.GetFilename()});
  // Registered before the writer starts, so the cleanup covers a build that fails halfway.
  if (temporary) RegisterTempFileForCleanup(path);
  TZipWriter writer(path);
  writer.AddBytes(kControlFile, package.AsControlText());
  writer.Commit();
  return package.local_path = path;
}

}  // namespace zorv

/*
 * Extracts whole archives on top of TZipReader, in two manners. Unzip filters the entries by mask,
 * may drop their folders and returns the paths; UnzipAllTo takes everything, but looks at all the
 * names before it creates the folder. Both open the target folder once as a TItemPlaces that the
 * whole run shares, and turn a failing entry into an EZipError that names it.
 */
#include "archive/unzip.h"

#include "archive/zip_reader.h"
#include "base/format.h"
#include "base/mask.h"
#include "platform/files.h"

namespace zorv {
namespace {

bool IsWanted(const TZipEntry& entry, const TUnzipOptions& options) {
  if (entry.IsFolder() && !options.full_paths) return false;
  return !options.masks || std::ranges::any_of(*options.masks, [&](const std::string& mask) {
    // A mask may use either separator: "a/b.txt" is tried as stored and then as "a\b.txt".
    return MatchesMask(entry.name, mask, {.ignore_case = true}) ||
           MatchesMask(ReplaceAll(entry.name, "/", "\\"), mask, {.ignore_case = true});
  });
}

}  // namespace

TStrings Unzip(const std::string& zip_path, const std::string& folder, const TUnzipOptions& options) {
  if (!FileExists(zip_path)) throw EZipError(Format("Zip file % does not exist.", zip_path));
  TZipReader reader(zip_path);
  EnsureFolder(folder);
  TItemPlaces places{TOpenFolder(folder)};
  TStrings paths;
  for (const TZipEntry& entry : reader.Entries()) {
    if (!IsWanted(entry, options)) continue;
    try {
      paths.push_back(
          reader.ExtractAs(entry, places, options.full_paths ? entry.name : FileName(entry.name)));
    } catch (const EError& error) {
      throw EZipError(Format("Failed to Unzip % to dir %. Error on file %: %", zip_path, folder, entry.name,
                             error.what()));
    }
  }
  return paths;
}

void UnzipAllTo(const std::string& zip_path, const std::string& folder) {
  const auto error = [](const TZipEntry& entry) {
    return EZipError("Error extracting file from zip " + entry.name);
  };
  TZipReader reader(zip_path);
  // A pass of its own, so that a bad name in the last entry is found before the first is written.
  for (const TZipEntry& entry : reader.Entries()) {
    if (!IsSafeFilename(entry.name)) throw error(entry);
  }
  EnsureFolder(folder);
  TItemPlaces places{TOpenFolder(folder)};
  for (const TZipEntry& entry : reader.Entries()) {
    try {
      reader.ExtractAs(entry, places, entry.name);
    } catch (const EError&) {
      throw error(entry);
    }
  }
}

}  // namespace zorv

// Reading, hashing and replacing the files of a package, in an archive or in a folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/zip_writer.h"
#include "common/progress.h"
#include "crypto/digest.h"

namespace zorv {

struct TPackageFile {
  std::string name;  // inside the package
  std::string content;
};

using TPackageFiles = std::vector<TPackageFile>;

// The name must be one of ours, or have been checked.
std::string PathInFolder(const std::string& folder, std::string_view name);

// Nothing, or false, when the archive has no such entry.
std::optional<std::string> ReadZipEntry(const std::string& zip_path, std::string_view name);
bool ExtractZipEntry(const std::string& zip_path, std::string_view name, const std::string& folder);

struct EZipProgressCanceled : EError {
  EZipProgressCanceled() : EError("Canceled by user") {}
};

// Passes an archive's progress on, and stops its work once the notification is canceled.
TZipProgress ZipProgressProxy(std::shared_ptr<IProgressNotification> notification);
void AttachZipProgress(TZipReader& reader, IProgressNotification& parent);
void AttachZipProgress(TZipWriter& writer, IProgressNotification& parent);

// In lower-case hexadecimal. A file that cannot be read raises.
std::string HashFileWithProgress(const std::string& path, THashKind kind,
                                 IProgressNotification* notification);

// Keeps the entries that are not dropped as they are, and appends the files. A failure changes nothing.
void RewritePackageFile(const std::string& path, const TStrings& dropped, const TPackageFiles& added,
                        IProgressNotification& progress);

// False, changing nothing, when the new name is taken or the rename fails; a failure is logged as a warning.
bool TryRename(const std::string& from, const std::string& to);

// No file is replaced until all of them are on the disk.
void WriteFilesTogether(const std::string& folder, const TPackageFiles& files);

}  // namespace zorv

#include "archive/extraction.h"

#include "archive/zip.h"
#include "base/format.h"

namespace zorv {

TStrings SplitItemName(std::string_view name, bool is_folder) {
  TStrings parts = StrSplit(ReplaceAll(name, "\\", "/"), "/");
  std::erase(parts, ".");
  if (!IsSafeRelativePath(name) || (parts.empty() && !is_folder)) {
    throw EZipError(Format("Unsafe name % in the archive", name));
  }
  return parts;
}

std::string PrepareItemPath(const std::string& root, std::string_view name, bool is_folder) {
  const TStrings parts = SplitItemName(name, is_folder);
  EnsureFolder(root);
  std::string path = root;
  for (const std::string& part : parts) {
    path = JoinPath({path, part});
    if (!is_folder && &part == &parts.back()) break;
    if (CreateFolder(path)) continue;
    if (FileStatus(path, TLinks::Keep).value_or(TFileStatus()).kind != TFileKind::Folder) {
      throw EZipError(Format("Unable to extract %: % is a link or a file", name, path));
    }
  }
  return path;
}

TExtractedFile::TExtractedFile(const std::string& path) {
  // With nothing to lose, the rename and the wait for the disk are spared.
  if (FileStatus(path, TLinks::Keep)) {
    replacement_.emplace(path);
  } else {
    new_file_.emplace(path, TOpenMode::CreateNew);
  }
}

TExtractedFile::~TExtractedFile() {
  if (new_file_) RemoveFile(new_file_->Path());
}

void TExtractedFile::Commit(TDateTime modified) {
  if (!modified.IsZero()) File().SetModified(modified);
  replacement_ ? replacement_->Commit() : File().Close();
  new_file_.reset();
}

}  // namespace zorv

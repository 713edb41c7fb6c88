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

TItemPlace PrepareItemPlace(const TOpenFolder& root, std::string_view name, bool is_folder) {
  TStrings parts = SplitItemName(name, is_folder);
  std::string leaf;
  if (!is_folder) {
    leaf = std::move(parts.back());
    parts.pop_back();
  }
  std::optional<TOpenFolder> folder;
  for (const std::string& part : parts) {
    try {
      folder = (folder ? *folder : root).Child(part);
    } catch (const ESystemError&) {
      throw;
    } catch (const EError&) {
      const std::string path = (folder ? *folder : root).PathOf(part);
      throw EZipError(Format("Unable to extract %: % is a link or a file", name, path));
    }
  }
  if (!folder) folder = root.Duplicate();
  std::string path = leaf.empty() ? folder->Path() : folder->PathOf(leaf);
  return {std::move(*folder), std::move(leaf), std::move(path)};
}

TExtractedFile::TExtractedFile(TItemPlace place) {
  // With nothing to lose, the rename and the wait for the disk are spared.
  if (place.folder.StatusOf(place.name)) {
    replacement_.emplace(std::move(place.folder), std::move(place.name));
  } else {
    new_file_.emplace(place.folder, place.name, TOpenMode::CreateNew);
    folder_.emplace(std::move(place.folder));
    name_ = std::move(place.name);
  }
}

TExtractedFile::~TExtractedFile() {
  if (!new_file_) return;
  new_file_.reset();
  folder_->Remove(name_);
}

void TExtractedFile::Commit(TDateTime modified) {
  if (!modified.IsZero()) File().SetModified(modified);
  replacement_ ? replacement_->Commit() : File().Close();
  new_file_.reset();
}

}  // namespace zorv

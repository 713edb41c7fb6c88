/*
 * Turns item names into open folders and writes files into them. SplitItemName checks a name,
 * TItemPlaces walks its folders, and TExtractedFile takes the resulting place, then the bytes and
 * at last a Commit. Each walk starts from what the one before left open.
 */
#include "archive/extraction.h"

#include <algorithm>

#include "archive/zip.h"
#include "base/format.h"

namespace zorv {

TStrings SplitItemName(std::string_view name, bool is_folder) {
  TStrings parts = StrSplit(ReplaceAll(name, "\\", "/"), "/");
  std::erase(parts, ".");
  // A folder item may come to no parts and then means the root; a file needs a last part for its
  // name.
  if (!IsSafeRelativePath(name) || (parts.empty() && !is_folder)) {
    throw EZipError(Format("Unsafe name % in the archive", name));
  }
  return parts;
}

namespace {

// How far apart the folders that stay open lie.
constexpr size_t kHeldSpacing = 32;

}  // namespace

TItemPlace TItemPlaces::Prepare(std::string_view name, bool is_folder) {
  TStrings parts = SplitItemName(name, is_folder);
  std::string leaf;
  if (!is_folder) {
    leaf = std::move(parts.back());
    parts.pop_back();
  }
  const auto differs = std::ranges::mismatch(parts, parts_).in1;
  // After a/b/x, the item a/c/y shares one folder: a/b, held at depth 2, is dropped and the walk
  // starts at the root. For a/c/z next, a/c is still held and nothing is walked.
  const size_t shared = static_cast<size_t>(differs - parts.begin());
  while (!held_.empty() && held_.back().depth > shared) held_.pop_back();
  const size_t start = held_.empty() ? 0 : held_.back().depth;
  TOpenFolder folder = held_.empty() ? root_.Duplicate() : held_.back().folder.Duplicate();
  // Unless it is the item's own folder, a folder between the marks stays open no longer.
  if (!held_.empty() && start % kHeldSpacing != 0 && start < parts.size()) held_.pop_back();
  // Emptied first: if a step below throws, the next item shares nothing and starts at the root.
  parts_.clear();
  for (size_t depth = start; depth < parts.size(); ++depth) {
    try {
      folder = folder.Child(parts[depth]);
    } catch (const ESystemError&) {
      // System errors keep their own type; only the rest are told as something in the way.
      throw;
    } catch (const EError&) {
      throw EZipError(
          Format("Unable to extract %: % is a link or a file", name, folder.PathOf(parts[depth])));
    }
    if ((depth + 1) % kHeldSpacing == 0 || depth + 1 == parts.size())
      held_.push_back({depth + 1, folder.Duplicate()});
  }
  parts_ = std::move(parts);
  std::string path = leaf.empty() ? folder.Path() : folder.PathOf(leaf);
  return {std::move(folder), std::move(leaf), std::move(path)};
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
  // Closed before it is removed, as some systems refuse to remove an open file.
  new_file_.reset();
  folder_->Remove(name_);
}

void TExtractedFile::Commit(TDateTime modified) {
  if (!modified.IsZero()) File().SetModified(modified);
  replacement_ ? replacement_->Commit() : File().Close();
  // From here on the destructor removes nothing. A throw above leaves the new file set, and it is
  // removed.
  new_file_.reset();
}

}  // namespace zorv

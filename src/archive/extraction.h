// How the items of any archive reach the disk without anything landing outside their folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/files.h"

namespace zorv {

// The folders and the last part of an item's name. A name that is absolute, or has a drive or "..", raises.
TStrings SplitItemName(std::string_view name, bool is_folder);

// Creates the folders of a name below the root, one by one so that no link is passed, and gives its path.
std::string PrepareItemPath(const std::string& root, std::string_view name, bool is_folder);

// Replaces a file or link of that name, and never writes through one. Without a Commit, nothing has changed.
class TExtractedFile {
 public:
  explicit TExtractedFile(const std::string& path);
  ~TExtractedFile();

  void Write(std::string_view bytes) { File().Write(bytes); }
  // A zero time is not set.
  void Commit(TDateTime modified);

 private:
  TFile& File() { return replacement_ ? replacement_->File() : *new_file_; }

  std::optional<TFileReplacement> replacement_;
  std::optional<TFile> new_file_;
};

}  // namespace zorv

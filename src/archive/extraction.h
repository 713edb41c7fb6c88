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

// Where an item goes: the folder that holds it, or a folder item itself, open; its name there; its path.
struct TItemPlace {
  TOpenFolder folder;
  std::string name;  // empty for a folder item
  std::string path;
};

// Walks the folders of a name from the root, creating them, one by one and relative to the last so that no
// link is passed, not even one swapped in meanwhile.
TItemPlace PrepareItemPlace(const TOpenFolder& root, std::string_view name, bool is_folder);

// Replaces a file or link of that name, and never writes through one. Without a Commit, nothing has changed.
class TExtractedFile {
 public:
  explicit TExtractedFile(TItemPlace place);
  ~TExtractedFile();

  void Write(std::string_view bytes) { File().Write(bytes); }
  // A zero time is not set.
  void Commit(TDateTime modified);

 private:
  TFile& File() { return replacement_ ? replacement_->File() : *new_file_; }

  std::optional<TFileReplacement> replacement_;
  // Or a new file, which is removed again without a Commit.
  std::optional<TOpenFolder> folder_;
  std::string name_;
  std::optional<TFile> new_file_;
};

}  // namespace zorv

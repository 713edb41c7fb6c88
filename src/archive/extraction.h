// How the items of any archive reach the disk without anything landing outside their folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The places of an archive's items below one folder, which is opened once, so that all of them land in it
// even if its name is given to another meanwhile. The folders of an item's name are walked from there,
// creating them, one by one and relative to the last, so that no link is passed, not even one swapped in.
class TItemPlaces {
 public:
  explicit TItemPlaces(TOpenFolder root) : root_(std::move(root)) {}

  // Starts from the deepest folder that the item shares with the one before, so that a deep archive takes a
  // time in proportion to its size. Only every few levels stay open, to hold few descriptors.
  TItemPlace Prepare(std::string_view name, bool is_folder);

 private:
  struct THeld {
    size_t depth;
    TOpenFolder folder;
  };

  TOpenFolder root_;
  TStrings parts_;           // the folders of the item before
  std::vector<THeld> held_;  // some of them, by depth
};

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

#pragma once

#include <string>
#include <string_view>

#include "base/text.h"

namespace zorv {

struct TFindOptions {
  bool full_paths = true;  // otherwise bare names
  bool files = true;
  bool folders = false;
  bool recursive = false;  // a folder's own entries come first; links to folders are not entered
};

// The entries whose names match the mask, without regard to case. A folder that cannot be listed has none;
// the empty name stands for the current folder.
TStrings FindFiles(const std::string& folder, std::string_view mask, const TFindOptions& options = {});

}  // namespace zorv

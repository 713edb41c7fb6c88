// Which files of a sources folder belong to its package.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace zorv {

// Both kinds are relative to the package's root and may use either separator. Case counts.
struct TExclusions {
  bool IsExcludedPath(std::string_view name) const;
  // Without files of their own, they get those that version control and Python leave behind.
  TExclusions OrDefaults() const;

  TStrings files;
  TStrings masks;
};

struct TSourceEntry {
  std::string name;  // relative to the root, with "/"
  std::string path;
  bool is_folder = false;
  bool is_system = false;
  bool behind_link = false;  // it may then really lie outside the root
  std::vector<TSourceEntry> children;
};

// The tree of files and folders, sorted by name; what is neither, such as a pipe, counts as a file. Links are
// followed, unless they lead to a folder that is being listed or to nothing. A folder that cannot be listed
// raises.
std::vector<TSourceEntry> ListSources(const std::string& root, const TExclusions& excluded = {});

}  // namespace zorv

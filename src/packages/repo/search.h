#pragma once

#include <string>

#include "common/progress.h"
#include "packages/repo/filter.h"

namespace zorv {

// What is empty finds every entry.
struct TPackageSearch {
  std::string text;  // in the UUID, the names, the version or the descriptions, in any case
  TStrings sections;
  TPackageFilter filter;
  // These three go by variant, and sort the result from the newest down.
  bool newest_only = false;
  bool mark_newest = false;  // adds "newest", "newest_version" and "newest_package_uuid"
  bool older_only = false;
  TStrings depends_on;
  bool use_regexp = false;  // a pattern that does not compile is taken as plain text
};

// Gives copies of the entries that it finds.
TJsonArray SearchEntries(const TJsonArray& entries, TIndexForm form, const TPackageSearch& search,
                         IProgressNotification* step = nullptr);

}  // namespace zorv

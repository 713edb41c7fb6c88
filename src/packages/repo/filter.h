#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "packages/repo/os_condition.h"

namespace zorv {

// An index is kept in two forms, whose rules differ in a few points; docs/packages.md lists them.
// Operations on the tree form end in "SO".
enum class TIndexForm { Tree, Document };

struct TPackageVersionCondition {
  std::string package;
  std::string comparison;  // "=", ">=", "<=", ">" or "<"; empty for no condition
  std::string version;
  int part_count = 0;  // below 1: all
  bool compare_build = false;
};

// What is empty lets every entry pass.
struct TPackageFilter {
  bool Matches(const TJson& entry, TIndexForm form) const;

  std::string package_uuid;
  std::string package;
  std::string version;
  TStrings sections;
  std::vector<THostOs> target_os;
  TStrings architectures;
  TStrings locales;
  TStrings maturities;
  const TPackageFilter* next = nullptr;  // must pass too
  bool ignore_prefix = false;            // `package` may also be what follows a name's first "-"
  TPackageVersionCondition version_condition;
};

}  // namespace zorv

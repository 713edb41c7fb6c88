// The attribute "target_os" as its author must write it: "linux,windows(>=6.1 <10.0)".
#pragma once

#include <string>
#include <vector>

#include "packages/package/control.h"

namespace zorv {

struct TVersionCondition {
  bool operator==(const TVersionCondition&) const = default;

  std::string comparison;
  std::string version;
};

struct TOsVersionConditions {
  bool operator==(const TOsVersionConditions&) const = default;

  std::string os_name;
  std::vector<TVersionCondition> conditions;
};

// Unless it raises EZorvBadControl, it leaves out bad conditions, and items with a bad name.
std::vector<TOsVersionConditions> ParseTargetOs(const TPackageControl& control, bool raise_on_error);

// Puts it in lower case and checks it, and "filename" too. Merging turns "min_os_version" and
// "max_os_version" into conditions on Windows.
void NormalizeTargetOs(TPackageControl& control, bool merge_os_versions);

}  // namespace zorv

// Whether a package is meant for a host's operating system.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace zorv {

// Versions are lists of their dotted parts; an empty one is no bound.
struct TOsCondition {
  std::string os_name;
  TStrings min_version;
  bool min_inclusive = false;
  TStrings max_version;
  bool max_inclusive = false;
  std::vector<TStrings> equal_versions;
  std::vector<TStrings> unequal_versions;
};

struct THostOs {
  std::string name;
  TStrings version;  // without one, every bound holds
};

// "windows" or "windows(>=10.0 <11)". A parenthesis that stays open raises.
TOsCondition ParseOsCondition(std::string_view text);

// Below, at or above 0. A count below 1 compares all parts; with nothing to compare, `a` is the greater.
int CompareVersionParts(const TStrings& a, const TStrings& b, int count, std::string_view missing_part);

bool OsConditionMatches(const TOsCondition& condition, const THostOs& host);

// Whether any of the package's conditions matches any host. The two versions stand in for missing bounds.
bool TargetOsMatches(std::span<const THostOs> hosts, const TStrings& conditions,
                     std::string_view min_os_version, std::string_view max_os_version);

}  // namespace zorv

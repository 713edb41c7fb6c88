// Versions: up to four dotted numbers, and a build after a hyphen.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/enum_set.h"

namespace zorv {

enum TVersionPart { vpMajor, vpMinor, vpPatch, vpSubpatch, vpBuild, vpUnknow };

using TVersionParts = TEnumSet<TVersionPart>;

struct TVersionNumber {
  bool operator==(const TVersionNumber&) const = default;

  std::array<int32_t, vpUnknow> parts = {-1, -1, -1, -1, -1};  // -1 for an absent one
};

// Raises EError for a text that is no version, and EConvertError for a part that is no 32-bit number.
TVersionNumber ParseVersion(std::string_view text);
std::string VersionToString(const TVersionNumber& version, TVersionParts excluded = {});

// vpUnknow reads as absent, and setting it does nothing.
int32_t GetVersionPart(const TVersionNumber& version, TVersionPart part);
void SetVersionPart(TVersionNumber& version, TVersionPart part, int32_t value);
inline int32_t GetVersionBuild(const TVersionNumber& version) { return GetVersionPart(version, vpBuild); }
inline void SetVersionBuild(TVersionNumber& version, int32_t value) {
  SetVersionPart(version, vpBuild, value);
}

// vpUnknow stands for the last part that is present. The lower parts stay; an absent part raises.
TVersionNumber IncrementVersionPart(TVersionNumber version, TVersionPart part);

// -1 when `a` sorts first, 0 or 1. Takes any texts: parts that are not both numbers compare as bytes, and
// such builds as equal. A missing part is 0. A limit above 0 compares that many parts only.
int CompareVersionStrings(std::string_view a, std::string_view b, int part_limit = 0,
                          bool compare_builds = true);

}  // namespace zorv

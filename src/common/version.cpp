/*
 * Turns version texts into five numbers and back, raises single parts and compares versions. A
 * part's enum value is its index in the array, and -1 marks an absent one throughout. ParseVersion
 * accepts only a strict form, while CompareVersionStrings works on the texts themselves and so
 * needs no valid version.
 */
#include "common/version.h"

#include <limits>

#include "base/errors.h"
#include "base/format.h"
#include "base/regex.h"

namespace zorv {
namespace {

// The pattern of ParseVersion lets through digits of any length and builds with letters, so
// "1.2-beta" matches there and raises here.
int32_t PartToNumber(std::string_view text) {
  if (const auto number = ParseInteger<int32_t>(text)) return *number;
  throw EConvertError(Sprintf("\"%s\" is an invalid integer", text));
}

template <class T>
int Compare(const T& a, const T& b) {
  // For 3 and 5 this is 0 - 1 = -1, with no subtraction of the values that could overflow.
  return (b < a) - (a < b);
}

std::optional<int> CompareAsNumbers(std::string_view a, std::string_view b) {
  const std::optional<int64_t> first = ParseInt64(a), second = ParseInt64(b);
  return first && second ? std::optional(Compare(*first, *second)) : std::nullopt;
}

}  // namespace

TVersionNumber ParseVersion(std::string_view text) {
  static const TRegex kVersion(
      R"(^([0-9]+)(?:\.([0-9]+))?(?:\.([0-9]+))?(?:\.([0-9]+))?(?:-([0-9A-Za-z]+(?:\.[0-9A-Za-z]+)*))?\z)");
  const std::optional<TStrings> groups = kVersion.Find(text);
  if (!groups) throw EError(Sprintf("%s is not a valid version string", text));
  TVersionNumber version;
  // Group 0 is the whole match, so group n fills part n - 1. "1.2-7" gives {1, 2, -1, -1, 7}, as
  // the groups without a match are empty and keep their -1.
  for (size_t group = 1; group < groups->size(); ++group) {
    if (!(*groups)[group].empty()) version.parts[group - 1] = PartToNumber((*groups)[group]);
  }
  return version;
}

std::string VersionToString(const TVersionNumber& version, TVersionParts excluded) {
  std::string text;
  for (const TVersionPart part : {vpMajor, vpMinor, vpPatch, vpSubpatch, vpBuild}) {
    if (version.parts[part] < 0 || excluded.Has(part)) continue;
    // The first number written gets no dot: {1, 2, -1, -1, 7} gives "1.2-7", and without vpMajor
    // "2-7".
    text += part == vpBuild ? "-" : text.empty() ? "" : ".";
    text += std::to_string(version.parts[part]);
  }
  return text;
}

int32_t GetVersionPart(const TVersionNumber& version, TVersionPart part) {
  return part == vpUnknow ? -1 : version.parts[part];
}

void SetVersionPart(TVersionNumber& version, TVersionPart part, int32_t value) {
  if (part != vpUnknow) version.parts[part] = value;
}

// Works on a copy, so the caller's version stays as it is. For vpUnknow the search runs from the
// build upwards: "1.2-7" becomes 1.2-8, and "1.2.3" becomes 1.2.4.
TVersionNumber IncrementVersionPart(TVersionNumber version, TVersionPart part) {
  if (part == vpUnknow) {
    for (const TVersionPart candidate : {vpBuild, vpSubpatch, vpPatch, vpMinor, vpMajor}) {
      if (version.parts[candidate] >= 0) return IncrementVersionPart(version, candidate);
    }
    throw EError(Sprintf("Can't increment build of version %s", VersionToString(version)));
  }
  int32_t& number = version.parts[part];
  if (number < 0) throw EError("Cannot incrementing a missing version part");
  // Tested before the increment, since overflow of a signed number is undefined.
  if (number == std::numeric_limits<int32_t>::max()) {
    throw EError(Sprintf("Version %s is too large to increment", VersionToString(version)));
  }
  ++number;
  return version;
}

int CompareVersionStrings(std::string_view a, std::string_view b, int part_limit, bool compare_builds) {
  auto [head_a, build_a] = SplitOnce(a, "-");
  auto [head_b, build_b] = SplitOnce(b, "-");
  const auto take_part = [](std::string_view& head) -> std::string_view {
    // A text that has run out goes on giving zeros, which makes "1.2" and "1.2.0" equal.
    if (head.empty()) return "0";
    const auto [part, rest] = SplitOnce(head, ".");
    head = rest;
    return part;
  };
  for (int count = 0; !(head_a.empty() && head_b.empty()) && (part_limit < 1 || count < part_limit);
       ++count) {
    const std::string_view part_a = take_part(head_a), part_b = take_part(head_b);
    // The first difference decides: "1.10" comes after "1.9", because 10 and 9 are compared as
    // numbers.
    if (const int order = CompareAsNumbers(part_a, part_b).value_or(Compare(part_a, part_b))) return order;
  }
  if (!compare_builds) return 0;
  // Reached when the dotted parts compared are equal, also after a limit has cut them short. An
  // absent build counts as 0, so "1.2" sorts before "1.2-1".
  return CompareAsNumbers(build_a.empty() ? "0" : build_a, build_b.empty() ? "0" : build_b).value_or(0);
}

}  // namespace zorv

#include "packages/repo/os_condition.h"

#include "base/format.h"
#include "packages/repo/json_lists.h"

namespace zorv {
namespace {

constexpr std::string_view kUnixNames[] = {"ubuntu", "debian", "linuxmint", "raspbian", "rhel",
                                           "centos", "fedora", "macos",     "darwin",   "linux"};
constexpr std::string_view kLinuxNames[] = {"ubuntu", "debian", "linuxmint",    "raspbian",   "rhel",
                                            "centos", "fedora", "debian_based", "rhel_based", "redhat_based"};

// A word without an operator says nothing.
void AddBound(TOsCondition& condition, std::string_view bound) {
  bound.remove_prefix(std::min(bound.find_first_of("<>=!"), bound.size()));
  const std::string_view sign = bound.substr(0, bound.find_first_not_of("<>=!"));
  TStrings version = SplitToStrings(bound.substr(sign.size()), ".");
  if (version.empty()) version.emplace_back();
  if (sign == "=" || sign == "==") {
    condition.equal_versions.push_back(std::move(version));
  } else if (sign == "!=" || sign == "<>") {
    condition.unequal_versions.push_back(std::move(version));
  } else if (const size_t arrow = sign.find_first_of("<>"); arrow != sign.npos) {
    const bool is_minimum = sign[arrow] == '>';
    TStrings& parts = is_minimum ? condition.min_version : condition.max_version;
    parts.insert(parts.end(), version.begin(), version.end());
    (is_minimum ? condition.min_inclusive : condition.max_inclusive) |= Contains(sign.substr(arrow), "=");
  }
}

bool NameMatches(const TOsCondition& condition, std::string_view host) {
  if (host == condition.os_name) return true;
  // The versions of a family and of its members do not compare.
  if (!condition.min_version.empty()) return false;
  return (condition.os_name == "unix" && TextInList(host, kUnixNames)) ||
         (condition.os_name == "linux" && TextInList(host, kLinuxNames));
}

}  // namespace

TOsCondition ParseOsCondition(std::string_view text) {
  if (text.empty()) return {.min_inclusive = true, .max_inclusive = true};
  const size_t open = text.find('(', 1);
  TOsCondition condition{std::string(Trim(text.substr(0, open)))};
  if (open == text.npos) return condition;
  const size_t close = text.find(')', open);
  if (close == text.npos) throw EError(Format("Badly formed OS condition string: %", text));
  for (const std::string_view bound : Split(text.substr(open + 1, close - open - 1), " "))
    AddBound(condition, bound);
  return condition;
}

int CompareVersionParts(const TStrings& a, const TStrings& b, int count, std::string_view missing_part) {
  size_t length = std::max(a.size(), b.size());
  if (count > 0) length = std::min<size_t>(length, count);
  for (size_t i = 0; i < length; ++i) {
    const std::string_view part_a = i < a.size() ? a[i] : missing_part;
    const std::string_view part_b = i < b.size() ? b[i] : missing_part;
    const std::optional<int64_t> number_a = ParseInt64(part_a), number_b = ParseInt64(part_b);
    const int order =
        number_a && number_b ? CompareInt64(*number_a, *number_b) : CompareTexts(part_a, part_b);
    if (order != 0) return order;
  }
  return length == 0 ? 1 : 0;
}

bool OsConditionMatches(const TOsCondition& condition, const THostOs& host) {
  if (!NameMatches(condition, host.name)) return false;
  if (host.version.empty()) return true;
  const auto compare = [&](const TStrings& version) {
    return CompareVersionParts(host.version, version, 4, "0");
  };
  const auto is_equal = [&](const TStrings& version) { return compare(version) == 0; };
  const auto is_within = [&](const TStrings& bound, int side, bool inclusive) {
    return bound.empty() || compare(bound) == side || (inclusive && is_equal(bound));
  };
  return is_within(condition.min_version, 1, condition.min_inclusive) &&
         is_within(condition.max_version, -1, condition.max_inclusive) &&
         std::ranges::all_of(condition.equal_versions, is_equal) &&
         std::ranges::none_of(condition.unequal_versions, is_equal);
}

bool TargetOsMatches(std::span<const THostOs> hosts, const TStrings& conditions,
                     std::string_view min_os_version, std::string_view max_os_version) {
  if (conditions.empty() || TextInList(conditions.front(), {"", "all"})) return true;
  bool matches = false;
  // All are parsed, so that a malformed one raises whichever host asks.
  for (const std::string& text : conditions) {
    TOsCondition condition = ParseOsCondition(text);
    if (condition.min_version.empty()) {
      condition.min_version = SplitToStrings(min_os_version, ".");
      condition.min_inclusive = true;
    }
    if (condition.max_version.empty()) {
      condition.max_version = SplitToStrings(max_os_version, ".");
      condition.max_inclusive = true;
    }
    matches |=
        std::ranges::any_of(hosts, [&](const THostOs& host) { return OsConditionMatches(condition, host); });
  }
  return matches;
}

}  // namespace zorv

#include "packages/package/target_os.h"

#include "base/format.h"
#include "base/string_lists.h"
#include "common/names.h"

namespace zorv {
namespace {

constexpr std::string_view kVersionOperators[] = {"==", "<=", ">=", "<>", "!=", "<", ">", "="};

bool IsWord(std::string_view text, std::string_view other_characters) {
  return !text.empty() && std::ranges::all_of(text, [&](char c) {
    return IsLetterOrDigit(c) || Contains(other_characters, {&c, 1});
  });
}

// Empty when any of them is bad.
std::vector<TVersionCondition> ParseConditions(std::string_view text) {
  std::vector<TVersionCondition> conditions;
  for (const std::string_view part : Split(text, " ")) {
    const auto* found = std::ranges::find_if(kVersionOperators,
                                             [&](std::string_view sign) { return part.starts_with(sign); });
    if (found == std::end(kVersionOperators) || !IsWord(part.substr(found->size()), ".")) return {};
    conditions.push_back({std::string(*found), std::string(part.substr(found->size()))});
  }
  return conditions;
}

void MergeOsVersions(TPackageControl& control) {
  TStrings bounds;
  if (const auto min = control.GetAttribute("min_os_version"); !min.empty()) bounds.push_back(">=" + min);
  if (const auto max = control.GetAttribute("max_os_version"); !max.empty()) bounds.push_back("<=" + max);
  if (bounds.empty()) return;
  TStrings targets = control.GetListAttribute("target_os");
  if (!StrArrayRemove(targets, "windows", true)) StrArrayRemove(targets, "all", true);
  targets.push_back(Format("windows(%)", StrJoin(bounds, " ")));
  control.SetListAttribute("target_os", targets);
}

}  // namespace

std::vector<TOsVersionConditions> ParseTargetOs(const TPackageControl& control, bool raise_on_error) {
  std::vector<TOsVersionConditions> targets;
  for (const std::string& item : control.GetListAttribute("target_os")) {
    const size_t open = item.find('('), close = item.find(')');
    const bool has_conditions = open != item.npos && close != item.npos;
    TOsVersionConditions target{has_conditions ? item.substr(0, open) : std::string(Trim(item))};
    if (has_conditions && open < close)
      target.conditions = ParseConditions(item.substr(open + 1, close - open - 1));
    const bool has_name = IsWord(target.os_name, "_-");
    if (raise_on_error && (!has_name || (has_conditions && target.conditions.empty()))) {
      throw EZorvBadControl(
          Format("Invalid target OS for % with target : %", control.GetAsRequirement(), item));
    }
    if (has_name) targets.push_back(std::move(target));
  }
  return targets;
}

void NormalizeTargetOs(TPackageControl& control, bool merge_os_versions) {
  control.SetAttribute("target_os", ToLower(control.GetTargetOs()));
  if (merge_os_versions) MergeOsVersions(control);
  if (const TStrings targets = control.GetListAttribute("target_os");
      targets.size() > 1 && TextInList("all", targets)) {
    control.SetAttribute("target_os", "all");
  }
  ParseTargetOs(control, true);
  if (const std::string name = control.GetFilename(); name != MakeSafeFileName(name)) {
    throw EZorvBadControl(Format("filename % is invalid for package %", name, control.GetAsRequirement()));
  }
}

}  // namespace zorv

#include "packages/repo/filter.h"

#include "base/json_conversions.h"
#include "base/string_lists.h"
#include "common/version.h"
#include "packages/repo/json_lists.h"

namespace zorv {
namespace {

bool MeansAll(std::string_view text) { return text.empty() || text == "all"; }

bool SharesAnItem(const TJson& value, const TStrings& wanted) {
  return !StrArrayIntersect(SOToStrings(value), wanted).empty();
}

bool NameMatches(const TPackageFilter& filter, std::string_view name) {
  return filter.package.empty() || name == filter.package ||
         (filter.ignore_prefix && SplitOnce(name, "-").second == filter.package);
}

bool VersionMatches(const TPackageVersionCondition& condition, const TJson& entry) {
  if (condition.comparison.empty()) return true;
  if (entry["package"].AsText() != condition.package) return false;
  const int order = CompareVersionStrings(entry["version"].AsText(), condition.version, condition.part_count,
                                          condition.compare_build);
  if (order == 0) return TextInList(condition.comparison, {"=", ">=", "<="});
  return order > 0 ? TextInList(condition.comparison, {">", ">="})
                   : TextInList(condition.comparison, {"<", "<="});
}

bool MaturityMatches(const TStrings& wanted, const TJson& value) {
  const std::string maturity = value.AsText();
  return wanted.empty() || maturity == "ALL" || TextInList(maturity, wanted) ||
         (maturity.empty() && TextInList("PROD", wanted)) || SharesAnItem(value, wanted);
}

bool TreeListMatches(const TStrings& wanted, const TJson& value) {
  if (wanted.empty() || MeansAll(wanted.front())) return true;
  const bool for_all = value.IsArray() ? value.Items().empty() || MeansAll(value.Items().front().AsText())
                                       : MeansAll(value.AsText());
  return for_all || SharesAnItem(value, wanted);
}

bool ArchitectureMatches(const TStrings& wanted, const TJson& value, TIndexForm form) {
  if (form == TIndexForm::Tree) return TreeListMatches(wanted, value);
  return wanted.empty() || MeansAll(value.AsText()) || SharesAnItem(value, wanted);
}

bool LocaleMatches(const TStrings& wanted, const TJson& value, TIndexForm form) {
  if (form == TIndexForm::Tree) return TreeListMatches(wanted, value);
  return wanted.empty() || MeansAll(value.AsText()) || TextInList(value.AsText(), wanted);
}

bool SystemMatches(const std::vector<THostOs>& hosts, const TJson& entry, TIndexForm form) {
  const bool tree = form == TIndexForm::Tree;
  if (hosts.empty() || (tree && hosts.front().name == "all")) return true;
  const TJson& targets = entry["target_os"];
  return TargetOsMatches(hosts, tree ? SOToStrings(targets) : VariantToStringArray(targets),
                         entry["min_os_version"].AsText(), entry["max_os_version"].AsText());
}

}  // namespace

bool TPackageFilter::Matches(const TJson& entry, TIndexForm form) const {
  return (package_uuid.empty() || entry["package_uuid"].AsText() == package_uuid) &&
         NameMatches(*this, entry["package"].AsText()) &&
         (version.empty() || entry["version"].AsText() == version) &&
         VersionMatches(version_condition, entry) &&
         (sections.empty() || TextInList(entry["section"].AsText(), sections)) &&
         ArchitectureMatches(architectures, entry["architecture"], form) &&
         MaturityMatches(maturities, entry["maturity"]) && LocaleMatches(locales, entry["locale"], form) &&
         SystemMatches(target_os, entry, form) && (!next || next->Matches(entry, form));
}

}  // namespace zorv

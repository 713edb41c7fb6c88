#include "packages/repo/search.h"

#include "base/regex.h"
#include "base/string_lists.h"
#include "packages/repo/json_lists.h"
#include "packages/repo/ordering.h"

namespace zorv {
namespace {

std::optional<TRegex> PatternOf(const TPackageSearch& search) {
  if (!search.use_regexp || search.text.empty()) return std::nullopt;
  try {
    return TRegex("(?i)" + search.text);
  } catch (const EError&) {
    return std::nullopt;
  }
}

bool HasText(const TJson& entry, std::string_view wanted, const std::optional<TRegex>& pattern) {
  std::string text = entry["package_uuid"].AsText();
  for (const char* name : {"package", "name", "version", "description", "_localized_description"}) {
    text.append(" ").append(entry[name].AsText());
  }
  return pattern ? pattern->IsFoundIn(text) : FindIgnoreCase(text, wanted) != text.npos;
}

TEntryList FindEntries(const TJsonArray& entries, TIndexForm form, const TPackageSearch& search,
                       IProgressNotification* step) {
  const std::optional<TRegex> pattern = PatternOf(search);
  if (step) step->Progress(0, std::ssize(entries));
  TEntryList found;
  int64_t count = 0;
  for (const TJson& entry : entries) {
    if (step && ++count % 1000 == 0) step->Progress(count, -1);
    if ((search.sections.empty() || TextInList(entry["section"].AsText(), search.sections)) &&
        search.filter.Matches(entry, form) && (search.text.empty() || HasText(entry, search.text, pattern)) &&
        (search.depends_on.empty() ||
         !StrArrayIntersect(SOToStrings(entry["depends"]), search.depends_on).empty())) {
      found.push_back(&entry);
    }
  }
  return found;
}

TJsonObject WithoutMarks(const TJson& entry) {
  TJsonObject copy = entry.Members();
  for (const char* name : {"newest_version", "newest_package_uuid", "newest"}) copy.Remove(name);
  return copy;
}

void Mark(TJson& entry, const TJson& newest) {
  entry.Set("newest_version", newest["version"].AsText());
  entry.Set("newest_package_uuid", newest["package_uuid"].AsText());
  entry.Set("newest", entry["version"].AsText() == newest["version"].AsText());
}

}  // namespace

TJsonArray SearchEntries(const TJsonArray& entries, TIndexForm form, const TPackageSearch& search,
                         IProgressNotification* step) {
  TEntryList found = FindEntries(entries, form, search, step);
  TJsonArray result;
  if (!search.newest_only && !search.mark_newest && !search.older_only) {
    for (const TJson* entry : found) result.emplace_back(WithoutMarks(*entry));
    return result;
  }

  SortPackages(found, true);
  if (step) step->Update("Filtering Packages index", 0, std::ssize(found));
  const TJson* newest = nullptr;
  int64_t count = 0;
  for (const TJson* entry : found) {
    if (step && ++count % 100 == 0) step->Progress(count, std::ssize(entries));
    if (!newest || !SameVariant(*entry, *newest)) newest = entry;
    const bool wanted = entry == newest ? search.newest_only : search.older_only;
    if (!wanted && (search.newest_only || search.older_only)) continue;
    result.emplace_back(WithoutMarks(*entry));
    if (search.mark_newest) Mark(result.back(), *newest);
  }
  return result;
}

}  // namespace zorv

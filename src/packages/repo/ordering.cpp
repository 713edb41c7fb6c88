#include "packages/repo/ordering.h"

#include <array>
#include <numeric>

#include "common/version.h"
#include "crypto/digest.h"
#include "packages/package/names.h"
#include "packages/repo/json_lists.h"

namespace zorv {
namespace {

// What an entry is ranked by, read from it once.
struct TRank {
  explicit TRank(const TJson& entry, const TCompareOptions& options = {})
      : version(entry["version"].AsText()) {
    const auto text = [&](std::string_view name, const char* fallback = "") {
      const std::string value = entry[name].AsText();
      return value.empty() ? fallback : value;
    };
    const std::string architecture = text("architecture", "all");
    const auto* known = std::ranges::find(kPackageArchitectures, architecture);
    // Architectures outside the list come first, in the order of their texts.
    const auto position = known == std::end(kPackageArchitectures) ? 0 : known - kPackageArchitectures + 1;
    variant = {options.skip_package ? "" : text("package"),
               text("target_os", "all"),
               text("min_os_version"),
               text("max_os_version"),
               std::to_string(position) + architecture,
               text("locale", "all"),
               options.skip_maturity ? "" : text("maturity", "PROD")};
  }

  int Compare(const TRank& other) const {
    for (size_t i = 0; i < variant.size(); ++i) {
      if (const int order = CompareTexts(variant[i], other.variant[i])) return order;
    }
    return CompareVersionStrings(version, other.version);
  }

  std::array<std::string, 7> variant;
  std::string version;
};

TStrings TextsOf(const TJson& entry, std::initializer_list<std::string_view> names) {
  TStrings texts;
  for (const std::string_view name : names) texts.push_back(entry[name].AsText());
  return texts;
}

}  // namespace

int ComparePackages(const TJson& a, const TJson& b, const TCompareOptions& options) {
  return a.IsNull() || b.IsNull() ? -1 : TRank(a, options).Compare(TRank(b, options));
}

bool SameVariant(const TJson& a, const TJson& b) { return TRank(a).variant == TRank(b).variant; }

void SortPackages(TEntryList& entries, bool descending) {
  std::vector<TRank> ranks;
  ranks.reserve(entries.size());
  for (const TJson* entry : entries) ranks.emplace_back(*entry);
  std::vector<size_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0);
  // It must be a merge sort: "1.0-rc1" equals both "1.0-1" and "1.0-2", which std::sort does not survive.
  std::ranges::stable_sort(
      order, [&](size_t a, size_t b) { return ranks[a].Compare(ranks[b]) == (descending ? 1 : -1); });
  const TEntryList unsorted = entries;
  std::ranges::transform(order, entries.begin(), [&](size_t position) { return unsorted[position]; });
}

std::string UuidKeyOf(const TJson& entry) {
  if (std::string uuid = entry["package_uuid"].AsText(); !uuid.empty()) return uuid;
  const TStrings parts = TextsOf(entry, {"package", "version", "architecture", "locale", "maturity"});
  return "fb-" + HexDigest(THashKind::Sha256, StrJoin(parts, "-"));
}

std::string VariantKeyOf(const TJson& entry) {
  TStrings parts =
      TextsOf(entry, {"package", "target_os", "min_os_version", "max_os_version", "architecture", "locale"});
  parts.front().erase(0, parts.front().find('-') + 1);
  return StrJoin(parts, "+");
}

}  // namespace zorv

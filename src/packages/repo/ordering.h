// How index entries are told apart and ranked.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"

namespace zorv {

using TEntryList = std::vector<const TJson*>;

struct TCompareOptions {
  bool skip_package = false;
  bool skip_maturity = false;
};

// -1, 0 or 1: by name, system, architecture, locale and maturity, and only then by version.
int ComparePackages(const TJson& a, const TJson& b, const TCompareOptions& options = {});
// Whether they differ in their version at most.
bool SameVariant(const TJson& a, const TJson& b);
// Equal entries keep their order.
void SortPackages(TEntryList& entries, bool descending);

// "package_uuid", or a stand-in that derives from the other attributes.
std::string UuidKeyOf(const TJson& entry);
// The name without its prefix, the system, its two bounds, the architecture and the locale, joined with "+".
std::string VariantKeyOf(const TJson& entry);

}  // namespace zorv

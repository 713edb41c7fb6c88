#include "packages/repo/index.h"

#include "common/version.h"

namespace zorv {

TPackageIndex::TPackageIndex(TJsonArray entries, TIndexForm form)
    : entries_(std::move(entries)), form_(form) {
  std::erase_if(entries_, [](const TJson& entry) { return !entry.IsObject(); });
}

const TPackageIndex::TEntriesByName& TPackageIndex::GetPackageEntries() const {
  return by_name_.Get([&] {
    TEntriesByName table;
    for (const TJson& entry : entries_) table[entry["package"].AsText()].push_back(&entry);
    for (auto& [name, versions] : table) SortPackages(versions, true);
    return table;
  });
}

std::span<const TJson* const> TPackageIndex::EntriesNamed(std::string_view name) const {
  const TEntriesByName& table = GetPackageEntries();
  const auto found = table.find(name);
  if (found == table.end()) return {};
  return found->second;
}

TJsonArray TPackageIndex::SelectPackages(const TPackageFilter& filter) const {
  TEntryList passing;
  for (const TJson& entry : entries_) {
    if (filter.Matches(entry, form_)) passing.push_back(&entry);
  }
  SortPackages(passing, form_ == TIndexForm::Tree);
  TJsonArray result;
  for (const TJson* entry : passing) result.push_back(*entry);
  return result;
}

TJsonArray TPackageIndex::FindPackages(std::string_view name, const TPackageFilter& filter) const {
  TJsonArray result;
  for (const TJson* entry : EntriesNamed(name)) {
    if (filter.Matches(*entry, form_)) result.push_back(*entry);
  }
  return result;
}

const TJson* TPackageIndex::FindBestPackage(std::string_view name, const TPackageFilter& filter) const {
  for (const TJson* entry : EntriesNamed(name)) {
    if (filter.Matches(*entry, form_)) return entry;
  }
  return nullptr;
}

const TJson* TPackageIndex::FindByUuid(const std::string& uuid) const {
  const TEntriesByKey& by_uuid = by_uuid_.Get([&] {
    TEntriesByKey table;
    for (const TJson& entry : entries_) {
      const TJson*& kept = table[UuidKeyOf(entry)];
      if (!kept || form_ == TIndexForm::Tree) kept = &entry;
    }
    return table;
  });
  const auto found = by_uuid.find(uuid);
  return found == by_uuid.end() ? nullptr : found->second;
}

std::optional<std::string> TPackageIndex::GetNewestVersion(const std::string& variant_key) const {
  const auto version_of = [](const TJson* entry) { return (*entry)["version"].AsText(); };
  const TEntriesByKey& newest = newest_.Get([&] {
    TEntriesByKey table;
    for (const TJson& entry : entries_) {
      const TJson*& kept = table[VariantKeyOf(entry)];
      if (!kept || CompareVersionStrings(version_of(kept), version_of(&entry)) < 0) kept = &entry;
    }
    return table;
  });
  const auto found = newest.find(variant_key);
  if (found == newest.end()) return std::nullopt;
  return version_of(found->second);
}

}  // namespace zorv

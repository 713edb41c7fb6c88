#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "packages/repo/ordering.h"
#include "packages/repo/search.h"

namespace zorv {

// The entries of a repository in one form. They never change, so threads can share an index; its look-up
// tables are built at their first use. Pointers to entries last as long as the index.
class TPackageIndex {
 public:
  using TEntriesByName = std::map<std::string, TEntryList, std::less<>>;

  TPackageIndex(TJsonArray entries, TIndexForm form);

  const TJsonArray& Entries() const { return entries_; }
  // Each name's entries, the best first.
  const TEntriesByName& GetPackageEntries() const;

  // Sorted: the tree form from the best down, the document form upwards.
  TJsonArray SelectPackages(const TPackageFilter& filter) const;
  TJsonArray Search(const TPackageSearch& search, IProgressNotification* step = nullptr) const {
    return SearchEntries(entries_, form_, search, step);
  }

  // The best first.
  TJsonArray FindPackages(std::string_view name, const TPackageFilter& filter = {}) const;
  // Null when there is none. Of entries with one UUID the tree form gives the last, the other the first.
  const TJson* FindBestPackage(std::string_view name, const TPackageFilter& filter = {}) const;
  const TJson* FindByUuid(const std::string& uuid) const;
  // See VariantKeyOf.
  std::optional<std::string> GetNewestVersion(const std::string& variant_key) const;

 private:
  template <class Table>
  class TLazy {
   public:
    template <class Fill>
    const Table& Get(Fill fill) const {
      const std::lock_guard lock(mutex_);
      if (!table_) table_ = fill();
      return *table_;
    }

   private:
    mutable std::mutex mutex_;
    mutable std::optional<Table> table_;
  };
  using TEntriesByKey = std::unordered_map<std::string, const TJson*>;

  std::span<const TJson* const> EntriesNamed(std::string_view name) const;

  TJsonArray entries_;
  TIndexForm form_;
  TLazy<TEntriesByName> by_name_;
  TLazy<TEntriesByKey> by_uuid_;
  TLazy<TEntriesByKey> newest_;
};

}  // namespace zorv

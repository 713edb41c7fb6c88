#pragma once

#include <memory>
#include <span>

#include "archive/extraction.h"
#include "archive/zip.h"

struct zip;

namespace zorv {

// Reads an archive of any size in bounded memory, checking each entry's size and CRC. For one thread at a
// time.
class TZipReader {
 public:
  static constexpr uint64_t kDefaultReadLimit = 256 << 20;

  explicit TZipReader(const std::string& path);
  static TZipReader FromBytes(std::string bytes);
  TZipReader(TZipReader&&) noexcept;
  TZipReader& operator=(TZipReader&&) noexcept;
  ~TZipReader();

  // Reports on each entry that is read, under its name.
  void SetProgress(TZipProgress progress);

  // In the archive's order.
  std::span<const TZipEntry> Entries() const;
  // Compares as ZipNameKey does; of repeated names, the last. Null when there is none.
  const TZipEntry* Find(std::string_view name) const;

  // Hands over the content piece by piece. It is only known to be whole once this returns.
  void Stream(const TZipEntry& entry, const std::function<void(std::string_view)>& take);
  // An entry above the limit raises.
  std::string Read(const TZipEntry& entry, uint64_t limit = kDefaultReadLimit);

  // Writes the entry below the folder, under its own name or another, and gives its path. An unsafe name, or
  // a link on the way, raises; a link entry becomes a plain file. A failure leaves an existing file as it
  // was.
  std::string Extract(const TZipEntry& entry, const std::string& folder) {
    return ExtractAs(entry, folder, entry.name);
  }
  std::string ExtractAs(const TZipEntry& entry, const std::string& folder, std::string_view name);
  // Below a folder that is opened once for all the entries of an extraction.
  std::string ExtractAs(const TZipEntry& entry, TItemPlaces& places, std::string_view name);

 private:
  friend class TZipWriter;
  class TState;

  explicit TZipReader(std::unique_ptr<TState> state);
  zip* Archive() const;

  std::unique_ptr<TState> state_;
};

}  // namespace zorv

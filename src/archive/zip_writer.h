#pragma once

#include <memory>
#include <span>

#include "archive/zip_reader.h"

namespace zorv {

enum class TZipMethod { Deflated, Stored };

// Notes entries and writes them all on Commit; until then an existing file stays as it is, and without a
// Commit nothing is written. Names are stored with "/"; one that is added again replaces the earlier entry.
class TZipWriter {
 public:
  // An archive in memory.
  TZipWriter();
  explicit TZipWriter(std::string path);
  TZipWriter(TZipWriter&&) noexcept;
  TZipWriter& operator=(TZipWriter&&) noexcept;
  ~TZipWriter();

  // Reports on Commit.
  void SetProgress(TZipProgress progress);

  // These refuse a name that a reader would refuse to extract.
  void AddBytes(std::string_view name, std::string content, TZipMethod method = TZipMethod::Deflated);
  void AddFile(std::string_view name, const std::string& path, TZipMethod method = TZipMethod::Deflated);
  void AddFolder(std::string_view name);

  // Takes the compressed data as it is. The reader must live until Commit.
  void CopyEntry(const TZipReader& reader, const TZipEntry& entry);
  // Copies the entries of the archive that this one will replace, but for the names given (see ZipNameKey).
  void KeepEntriesExcept(std::span<const std::string> names);

  // The last call. Gives the bytes of an archive in memory.
  std::string Commit();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace zorv

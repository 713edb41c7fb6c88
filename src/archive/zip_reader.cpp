/*
 * Opens an archive through TZipSource and libzip, lists its entries once at construction and then
 * gives out content on demand. Reading ends up in TState::Stream, which either inflates an entry
 * whole with libdeflate or reads it in pieces through libzip, and checks size and CRC both ways.
 * Read gathers that stream in a string, while ExtractAs writes it to a file that is committed only
 * after the checks. The buffers are reused from entry to entry, so a piece is valid only during
 * the callback that receives it.
 */
#include "archive/zip_reader.h"

#include <libdeflate.h>

#include <unordered_map>

#include "archive/extraction.h"
#include "archive/zip_source.h"
#include "base/format.h"

namespace zorv {
namespace {

// Up to this size an entry is inflated in one go, which is about three times as fast.
constexpr uint64_t kWholeEntryLimit = 8 << 20;
constexpr size_t kPieceSize = 256 << 10;

using TOwnedZipFile = TOwned<zip_file_t, zip_fclose>;
using TTake = std::function<void(std::string_view)>;

std::string ReadingAction(const TZipEntry& entry) { return "Unable to read zip entry " + entry.name; }

[[noreturn]] void ThrowDamaged(const TZipEntry& entry, std::string_view reason) {
  throw EZipError(Format("%: %", ReadingAction(entry), reason));
}

// Grows the buffer but never shrinks it, so that a run of entries reuses one allocation. After an
// entry of 5 MB, one of 10 KB gets a span of 10 KB over the same memory.
std::span<char> Room(std::string& buffer, uint64_t size) {
  if (buffer.size() < size) buffer.resize(static_cast<size_t>(size));
  return {buffer.data(), static_cast<size_t>(size)};
}

}  // namespace

// Stays at one address on the heap when the reader is moved, which it must, since libzip holds a
// pointer to source_ and that refers to failure_.
class TZipReader::TState {
 public:
  template <class Content>
  TState(Content content, std::string_view description) : source_(failure_, std::move(content)) {
    const std::string action = Format("Unable to open zip %", description);
    archive = source_.OpenArchive(ZIP_RDONLY, action);
    const uint64_t count = zip_get_num_entries(archive.get(), 0);
    for (uint64_t index = 0; index < count; ++index) {
      zip_stat_t status;
      if (zip_stat_index(archive.get(), index, 0, &status) < 0) failure_.Raise(action, Error());
      entries.push_back({status.name, index, status.size, status.comp_size, status.crc, status.comp_method,
                         status.mtime < 0 ? TDateTime() : TDateTime::FromUnixSeconds(status.mtime)});
      // A repeated name overwrites the position, so the last entry wins; "A/b" and "a\B" share the
      // key "a/b".
      positions[ZipNameKey(status.name)] = entries.size() - 1;
    }
  }

  void Stream(const TZipEntry& entry, const TTake& take) {
    uint64_t size = 0;
    uint32_t crc = 0;
    const auto check_and_take = [&](std::string_view piece) {
      size += piece.size();
      // Comes before take, so that a consumer never receives more bytes than the entry announces.
      if (size > entry.size) ThrowDamaged(entry, "it is longer than announced");
      crc = libdeflate_crc32(crc, piece.data(), piece.size());
      take(piece);
      // The piece that completes the entry is not reported here, because 100 has to wait for the
      // checks below. At 999 of 1000 bytes the share of 99.9 is cut to 99.
      if (progress && size < entry.size) {
        progress(entry.name, std::min(99, static_cast<int>(100.0 * size / entry.size)));
      }
    };
    // Both sizes count, since both buffers are held in full: 1 MB of content announced with 9 MB
    // of compressed data is read in pieces.
    const bool whole = entry.method == ZIP_CM_DEFLATE && entry.size > 0 &&
                       std::max(entry.size, entry.compressed_size) <= kWholeEntryLimit;
    whole ? check_and_take(InflateWhole(entry)) : ReadPieces(entry, check_and_take);
    if (size < entry.size) ThrowDamaged(entry, "it is shorter than announced");
    if (crc != entry.crc) ThrowDamaged(entry, "CRC error");
    if (progress) progress(entry.name, 100);
  }

 private:
  zip_error_t* Error() const { return zip_get_error(archive.get()); }

  TOwnedZipFile Open(const TZipEntry& entry, zip_flags_t flags) {
    TOwnedZipFile file(zip_fopen_index(archive.get(), entry.index, flags));
    if (!file) failure_.Raise(ReadingAction(entry), Error());
    return file;
  }

  // Makes a single read, which gives an empty view at the end of the entry.
  std::string_view Fill(zip_file_t* file, const TZipEntry& entry, std::span<char> room) {
    const zip_int64_t count = zip_fread(file, room.data(), room.size());
    if (count < 0) failure_.Raise(ReadingAction(entry), zip_file_get_error(file));
    return {room.data(), static_cast<size_t>(count)};
  }

  void ReadPieces(const TZipEntry& entry, const TTake& take) {
    const TOwnedZipFile file = Open(entry, 0);
    while (true) {
      const std::string_view piece = Fill(file.get(), entry, Room(content_, kPieceSize));
      if (piece.empty()) return;
      take(piece);
    }
  }

  std::string_view InflateWhole(const TZipEntry& entry) {
    if (!inflater_) throw std::bad_alloc();
    // The libzip file is a temporary that closes with this statement; the view outlives it because
    // it points into compressed_.
    const std::string_view input =
        Fill(Open(entry, ZIP_FL_COMPRESSED).get(), entry, Room(compressed_, entry.compressed_size));
    const std::span<char> output = Room(content_, entry.size);
    size_t size = 0;
    const libdeflate_result result = libdeflate_deflate_decompress(
        inflater_.get(), input.data(), input.size(), output.data(), output.size(), &size);
    // The output room is exactly the announced size, so running out of it means a longer entry. A
    // shorter one still succeeds here and is caught by Stream.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) ThrowDamaged(entry, "it is longer than announced");
    if (result != LIBDEFLATE_SUCCESS) ThrowDamaged(entry, "its compressed data is invalid");
    return {output.data(), size};
  }

  TZipFailure failure_;
  TZipSource source_;
  TOwned<libdeflate_decompressor, libdeflate_free_decompressor> inflater_{libdeflate_alloc_decompressor()};
  std::string compressed_;
  std::string content_;

 public:
  TOwnedZip archive;  // declared after its source, and so released before it
  std::vector<TZipEntry> entries;
  std::unordered_map<std::string, size_t> positions;
  TZipProgress progress;
};

TZipReader::TZipReader(std::unique_ptr<TState> state) : state_(std::move(state)) {}

TZipReader::TZipReader(const std::string& path)
    : TZipReader(std::make_unique<TState>(TZipSource::TPath{path}, "file " + path)) {}

TZipReader TZipReader::FromBytes(std::string bytes) {
  return TZipReader(std::make_unique<TState>(std::move(bytes), "data"));
}

// Defaulted here and not in the header, because unique_ptr needs the complete TState to destroy
// it.
TZipReader::TZipReader(TZipReader&&) noexcept = default;
TZipReader& TZipReader::operator=(TZipReader&&) noexcept = default;
TZipReader::~TZipReader() = default;

zip* TZipReader::Archive() const { return state_->archive.get(); }
void TZipReader::SetProgress(TZipProgress progress) { state_->progress = std::move(progress); }
std::span<const TZipEntry> TZipReader::Entries() const { return state_->entries; }

const TZipEntry* TZipReader::Find(std::string_view name) const {
  const auto found = state_->positions.find(ZipNameKey(name));
  // Points into entries, which does not change after construction, so the pointer lasts as long as
  // the state does.
  return found == state_->positions.end() ? nullptr : &state_->entries[found->second];
}

void TZipReader::Stream(const TZipEntry& entry, const TTake& take) { state_->Stream(entry, take); }

std::string TZipReader::Read(const TZipEntry& entry, uint64_t limit) {
  // Judged by the announced size before any content is read. Stream then holds the entry to that
  // size, so the limit also covers one whose real content is longer.
  if (entry.size > limit) ThrowDamaged(entry, Format("it has more than % bytes", limit));
  std::string content;
  Stream(entry, [&](std::string_view piece) { content += piece; });
  return content;
}

std::string TZipReader::ExtractAs(const TZipEntry& entry, const std::string& folder, std::string_view name) {
  EnsureFolder(folder);
  TItemPlaces places{TOpenFolder(folder)};
  return ExtractAs(entry, places, name);
}

std::string TZipReader::ExtractAs(const TZipEntry& entry, TItemPlaces& places, std::string_view name) {
  TItemPlace place = places.Prepare(name, entry.IsFolder());
  // Copied now, as the place is moved into the file below.
  std::string path = place.path;
  if (entry.IsFolder()) return path;

  TExtractedFile file(std::move(place));
  Stream(entry, [&](std::string_view piece) { file.Write(piece); });
  // Reached only when size and CRC were right; an error in Stream leaves the file uncommitted.
  file.Commit(entry.modified);
  return path;
}

}  // namespace zorv

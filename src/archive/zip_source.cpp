/*
 * Implements a libzip source over a file, a string or an archive being written. libzip calls
 * Callback, which runs most commands through Execute inside TZipFailure::Guard, so that an
 * exception is stored instead of crossing C code and comes out again in Raise or RethrowIfAny.
 * While an error is stored, Guard runs nothing more and those commands fail. Reading and writing
 * share one cursor, position_, and one size, size_.
 */
#include "archive/zip_source.h"

#include <cstring>
#include <limits>

#include "base/format.h"

namespace zorv {

std::string ZipNameKey(std::string_view name) { return ToLower(ReplaceAll(name, "\\", "/")); }

// A stored exception goes first, since libzip itself was only told of a read error.
void TZipFailure::Raise(std::string_view action, zip_error_t* error) {
  RethrowIfAny();
  throw EZipError(Format("%: %", action, zip_error_strerror(error)));
}

TZipSource::TZipSource(TZipFailure& failure, std::string bytes)
    : failure_(failure), bytes_(std::move(bytes)), size_(std::ssize(bytes_)) {}

TZipSource::TZipSource(TZipFailure& failure, TPath file)
    : failure_(failure), path_(std::move(file.path)), published_(file.published) {
  // Only size and date are taken now; the file is opened when libzip starts to read, and Open then
  // compares the size again.
  const std::optional<TFileStatus> status = FileStatus(*path_);
  if (!status) ThrowLastSystemError("Unable to open", *path_);
  if (status->kind != TFileKind::File) throw EZipError(Format("% is not a file", *path_));
  size_ = status->size;
  modified_ = status->modified;
}

TZipSource::TZipSource(TZipFailure& failure, TFile* output)
    : failure_(failure), output_(output), writable_(true) {}

TOwnedZipSource TZipSource::Wrap() {
  // libzip keeps this pointer for its callbacks, so the object must not move while the source is
  // in use.
  TOwnedZipSource source(zip_source_function_create(Callback, this, nullptr));
  if (!source) throw std::bad_alloc();
  return source;
}

TOwnedZip TZipSource::OpenArchive(int flags, std::string_view action) {
  zip_error_t error;
  // The preset code serves the refusal of an empty file below, which happens before libzip could
  // set one.
  zip_error_init_with_code(&error, ZIP_ER_NOZIP);
  const TScopeExit release([&] { zip_error_fini(&error); });
  // libzip would take an empty file for an archive without entries.
  if (!writable_ && size_ == 0) failure_.Raise(action, &error);

  const TOwnedZipSource source = Wrap();
  TOwnedZip archive(zip_open_from_source(source.get(), flags, &error));
  if (!archive) failure_.Raise(action, &error);
  // A successful open takes over a reference to the source, and the local owner drops one on
  // return, so a second is needed. After a failed open the reference is still ours, hence the
  // place after the check.
  zip_source_keep(source.get());
  return archive;
}

zip_int64_t TZipSource::Callback(void* self, void* data, zip_uint64_t size, zip_source_cmd_t command) {
  auto& source = *static_cast<TZipSource*>(self);
  // This command and the next are answered outside Guard, so that libzip can still ask for the
  // error after a failure.
  if (command == ZIP_SOURCE_SUPPORTS) {
    return source.writable_ ? ZIP_SOURCE_SUPPORTS_WRITABLE : ZIP_SOURCE_SUPPORTS_SEEKABLE;
  }
  if (command == ZIP_SOURCE_ERROR) {
    const zip_error_t error{.zip_err = ZIP_ER_READ};
    return zip_error_to_data(&error, data, size);
  }
  // Stays at -1, libzip's sign of failure, when the action throws or is not run.
  int64_t result = -1;
  source.failure_.Guard([&] { result = source.Execute(command, data, static_cast<size_t>(size)); });
  return result;
}

int64_t TZipSource::Execute(zip_source_cmd_t command, void* data, size_t size) {
  switch (command) {
    case ZIP_SOURCE_OPEN: return Open(), 0;
    case ZIP_SOURCE_CLOSE: return input_.reset(), 0;
    case ZIP_SOURCE_READ: return Read({static_cast<char*>(data), size});
    case ZIP_SOURCE_WRITE: return Write({static_cast<const char*>(data), size}), size;
    case ZIP_SOURCE_STAT: return Describe(*static_cast<zip_stat_t*>(data)), sizeof(zip_stat_t);
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_SEEK_WRITE: return Seek(*static_cast<const zip_source_args_seek_t*>(data)), 0;
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_TELL_WRITE: return position_;
    default: return 0;  // the owner commits, rolls back and frees
  }
}

void TZipSource::Open() {
  position_ = 0;
  if (!path_) return;
  input_.emplace(published_ ? TFile::OpenToPublish(*path_) : TFile(*path_, TOpenMode::Read));
  if (input_->Size() != size_) throw EZipError(Format("% has changed while it was in use", *path_));
}

size_t TZipSource::Read(std::span<char> buffer) {
  if (position_ >= size_) return 0;
  // With 10 bytes left, a request for 4096 is cut to 10.
  buffer = buffer.first(static_cast<size_t>(std::min<int64_t>(std::ssize(buffer), size_ - position_)));
  const size_t count = input_ ? input_->ReadAt(position_, buffer)
                              : bytes_.copy(buffer.data(), buffer.size(), static_cast<size_t>(position_));
  // The position is still within the noted size, so getting nothing means that the file was cut
  // short.
  if (count == 0 && !buffer.empty()) throw EZipError(Format("% has changed while it was in use", *path_));
  position_ += count;
  return count;
}

void TZipSource::Write(std::string_view bytes) {
  if (output_) {
    output_->Write(bytes);
  } else {
    // Overwrites and, at the end, extends: "XY" written at position 3 of "abcd" gives "abcXY", and
    // the size goes from 4 to 5.
    bytes_.replace(static_cast<size_t>(position_), bytes.size(), bytes);
  }
  position_ += bytes.size();
  size_ = std::max(size_, position_);
}

// As in a file, there is nothing to read outside the content.
void TZipSource::Seek(const zip_source_args_seek_t& seek) {
  // The offset is clamped before it is added, so the sum cannot overflow. With size 100 and
  // position 40, a relative seek by 80 is cut to 60 and ends at 100, and one by -50 is cut to -40
  // and ends at 0.
  const int64_t origin = seek.whence == SEEK_SET ? 0 : seek.whence == SEEK_CUR ? position_ : size_;
  position_ = origin + std::clamp<int64_t>(seek.offset, -origin, size_ - origin);
  if (output_) output_->Seek(position_);
}

void TZipSource::Describe(zip_stat_t& status) const {
  constexpr int64_t kFirstZipDay = 315'619'200;  // 1980-01-02, which is in 1980 in every zone
  zip_stat_init(&status);
  status.valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  status.size = size_;
  // Earlier dates are raised to that day, as the date field of ZIP starts in 1980.
  status.mtime = static_cast<time_t>(
      std::clamp<int64_t>(modified_.UnixSeconds(), kFirstZipDay, std::numeric_limits<time_t>::max()));
}

}  // namespace zorv

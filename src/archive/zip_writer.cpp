/*
 * Collects entries in a libzip archive and writes them in one go on Commit. An added entry is a
 * source that libzip reads only during zip_close, so the state keeps the contents, the archive
 * being replaced and the output alive until then. With a path the output goes to a
 * TFileReplacement, without one to a string, both behind the same TZipSource. Errors from
 * callbacks travel through the shared TZipFailure. Commit uses up the state, so it has to be the
 * last call.
 */
#include "archive/zip_writer.h"

#include <deque>
#include <set>

#include "archive/zip_source.h"
#include "base/format.h"

namespace zorv {
namespace {

constexpr int kDeflateLevel = 6;
// The Unix mode sits in the upper 16 bits of a ZIP entry's external attributes; the low byte holds
// the DOS ones, where 0x10 marks a folder.
constexpr uint32_t kFileAttributes = 0100644u << 16;
constexpr uint32_t kFolderAttributes = 040755u << 16 | 0x10;

std::string SafeEntryName(std::string_view name) {
  if (name.empty() || !IsSafeFilename(name)) throw EZipError(Format("Unsafe name % for a zip entry", name));
  return ReplaceAll(name, "\\", "/");
}

}  // namespace

// The members are initialised in the order of their declaration, each from earlier ones: action
// and file from path, output from failure and file, archive from output. Keep that order when
// adding to them.
struct TZipWriter::TState {
  explicit TState(std::optional<std::string> destination)
      : path(std::move(destination)),
        action(path ? "Unable to write zip file " + *path : "Unable to write zip data"),
        file(path ? std::make_unique<TFileReplacement>(*path) : nullptr),
        output(failure, file ? &file->File() : nullptr),
        archive(output.OpenArchive(ZIP_CREATE | ZIP_TRUNCATE, action)) {}

  // Lets a result that is not negative through, so that calls giving an index can be wrapped
  // directly.
  zip_int64_t Check(zip_int64_t result) {
    if (result < 0) failure.Raise(action, zip_get_error(archive.get()));
    return result;
  }

  uint64_t Add(const std::string& name, const TOwnedZipSource& source, bool stored) {
    const uint64_t index = Check(zip_file_add(archive.get(), name.c_str(), source.get(), ZIP_FL_OVERWRITE));
    // Adding takes over one reference and the caller's owner drops another, so this one makes up
    // the balance. It follows Check because a failed add takes none.
    zip_source_keep(source.get());
    // Without this libzip would apply its default method and could compress the entry.
    if (stored) Check(zip_set_file_compression(archive.get(), index, ZIP_CM_STORE, 0));
    return index;
  }

  template <class Content>
  void AddNew(const std::string& name, Content content, TZipMethod method) {
    const bool stored = method == TZipMethod::Stored;
    // A deque leaves its elements in place when it grows, which matters because libzip holds the
    // address of each source.
    const uint64_t index = Add(name, contents.emplace_back(failure, std::move(content)).Wrap(), stored);
    if (!stored) Check(zip_set_file_compression(archive.get(), index, ZIP_CM_DEFLATE, kDeflateLevel));
    // The "/" at the end of the name is what tells a folder here.
    Check(zip_file_set_external_attributes(archive.get(), index, 0, ZIP_OPSYS_UNIX,
                                           name.ends_with('/') ? kFolderAttributes : kFileAttributes));
  }

  void Report(int percent) const {
    if (progress) progress(FileName(path ? std::string_view(*path) : ""), percent);
  }

  void WriteEntries() {
    // An error of the progress callback makes the next read or write fail.
    const auto report = [](zip_t*, double done, void* self) {
      auto& state = *static_cast<TState*>(self);
      // The 100 is left to Commit, so libzip's final 1.0 is reported as 99.
      state.failure.Guard([&] { state.Report(std::min(99, static_cast<int>(done * 100))); });
    };
    Check(zip_register_progress_callback_with_state(archive.get(), 0.001, report, nullptr, this));
    Check(zip_close(archive.get()));
    std::ignore = archive.release();  // a close that succeeds frees it
    // Catches an error from the last progress call, after which no read or write follows that
    // could fail.
    failure.RethrowIfAny();
  }

  const std::optional<std::string> path;
  const std::string action;
  TZipProgress progress;
  TZipFailure failure;
  std::unique_ptr<TFileReplacement> file;
  TZipSource output;
  std::deque<TZipSource> contents;
  std::optional<TZipReader> replaced;
  TOwnedZip archive;  // last, since it uses all of the above
};

TZipWriter::TZipWriter() : state_(std::make_unique<TState>(std::nullopt)) {}
TZipWriter::TZipWriter(std::string path) : state_(std::make_unique<TState>(std::move(path))) {}
TZipWriter::TZipWriter(TZipWriter&&) noexcept = default;
TZipWriter& TZipWriter::operator=(TZipWriter&&) noexcept = default;
TZipWriter::~TZipWriter() = default;

void TZipWriter::SetProgress(TZipProgress progress) { state_->progress = std::move(progress); }

void TZipWriter::AddBytes(std::string_view name, std::string content, TZipMethod method) {
  state_->AddNew(SafeEntryName(name), std::move(content), method);
}

void TZipWriter::AddFile(std::string_view name, const std::string& path, TZipMethod method) {
  // The content is read on Commit; a file whose size has changed by then makes it fail.
  state_->AddNew(SafeEntryName(name), TZipSource::TPath{path, true}, method);
}

void TZipWriter::AddFolder(std::string_view name) {
  state_->AddNew(JoinUrl({SafeEntryName(name)}, true), std::string(), TZipMethod::Stored);
}

void TZipWriter::CopyEntry(const TZipReader& reader, const TZipEntry& entry) {
  zip_t* archive = state_->archive.get();
  const TOwnedZipSource source(zip_source_zip(archive, reader.Archive(), entry.index, 0, 0, -1));
  // Turns a null source into a negative result, so that Check raises the archive's error.
  state_->Check(source ? 0 : -1);
  const uint64_t index = state_->Add(entry.name, source, entry.method == ZIP_CM_STORE);
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  // The attributes mean different things on different systems, so both values are carried over
  // together.
  zip_file_get_external_attributes(reader.Archive(), entry.index, 0, &system, &attributes);
  state_->Check(zip_file_set_external_attributes(archive, index, 0, system, attributes));
}

void TZipWriter::KeepEntriesExcept(std::span<const std::string> names) {
  std::set<std::string> dropped;
  for (const std::string& name : names) dropped.insert(ZipNameKey(name));
  // Raises for an archive in memory, which has no path. The reader is kept in the state because
  // the copied entries are read from it on Commit.
  const TZipReader& reader = state_->replaced.emplace(state_->path.value());
  for (const TZipEntry& entry : reader.Entries()) {
    // Compares keys, so dropping "Docs\A.txt" also drops "docs/a.txt".
    if (!dropped.contains(ZipNameKey(entry.name))) CopyEntry(reader, entry);
  }
}

std::string TZipWriter::Commit() {
  // Taken into a local, so that the state is released on return and also when writing throws.
  const std::unique_ptr<TState> state = std::move(state_);
  // Without entries the archive is not closed but discarded with the state, and a bare end record
  // of 22 bytes, 4 of signature and 18 zeros, is written directly.
  if (zip_get_num_entries(state->archive.get(), 0) > 0) {
    state->WriteEntries();
  } else {
    // libzip writes nothing at all for no entries, where readers expect the end record.
    state->output.Write(std::string("PK\5\6").append(18, '\0'));
  }
  // Comes before the file is committed, so a callback that throws here still leaves the old file
  // in place.
  state->Report(100);
  // Windows does not replace a file that is open.
  state->replaced.reset();
  if (state->file) state->file->Commit();
  return std::move(state->output.Bytes());
}

}  // namespace zorv

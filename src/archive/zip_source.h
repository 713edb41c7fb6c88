// Hands our files and memory to libzip, whose own file access knows nothing of our paths and errors.
#pragma once

#include <zip.h>

#include <ctime>
#include <exception>
#include <optional>
#include <string>

#include "archive/zip.h"
#include "base/owners.h"
#include "platform/files.h"

// libzip holds an entry's date in a time_t, so one of 32 bits would lose the dates from 2038 on.
static_assert(sizeof(time_t) == 8, "libzip and its callers need a 64-bit time_t");

namespace zorv {

using TOwnedZip = TOwned<zip_t, zip_discard>;
using TOwnedZipSource = TOwned<zip_source_t, zip_source_free>;

// Carries an error around libzip, which no exception may cross.
class TZipFailure {
 public:
  // False when the action has thrown, or an earlier one has and it was not run.
  template <class Action>
  bool Guard(Action action) noexcept {
    try {
      if (!error_) action();
    } catch (...) {
      error_ = std::current_exception();
    }
    return !error_;
  }

  void RethrowIfAny() {
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

  // Raises the error of a callback, or else EZipError with libzip's own.
  [[noreturn]] void Raise(std::string_view action, zip_error_t* error);

 private:
  std::exception_ptr error_;
};

// An archive, or the content of a new entry. It must outlive the libzip objects that are made of it.
class TZipSource {
 public:
  struct TPath {
    std::string path;        // open only while libzip reads it
    bool published = false;  // the content of a new entry, opened by TFile::OpenToPublish
  };

  TZipSource(TZipFailure& failure, std::string bytes);
  TZipSource(TZipFailure& failure, TPath file);
  // Collects a new archive in the file, or without one in Bytes().
  TZipSource(TZipFailure& failure, TFile* output);
  TZipSource(const TZipSource&) = delete;
  TZipSource& operator=(const TZipSource&) = delete;

  TOwnedZipSource Wrap();
  TOwnedZip OpenArchive(int flags, std::string_view action);

  void Write(std::string_view bytes);
  std::string& Bytes() { return bytes_; }

 private:
  static zip_int64_t Callback(void* self, void* data, zip_uint64_t size, zip_source_cmd_t command);
  int64_t Execute(zip_source_cmd_t command, void* data, size_t size);
  void Open();
  size_t Read(std::span<char> buffer);
  void Seek(const zip_source_args_seek_t& seek);
  void Describe(zip_stat_t& status) const;

  TZipFailure& failure_;
  std::string bytes_;
  std::optional<std::string> path_;
  std::optional<TFile> input_;
  TFile* output_ = nullptr;
  bool writable_ = false;
  bool published_ = false;
  int64_t size_ = 0;
  int64_t position_ = 0;
  TDateTime modified_ = NowUtc();
};

}  // namespace zorv

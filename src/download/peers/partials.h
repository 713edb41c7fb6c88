#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/log.h"
#include "download/peers/message.h"
#include "net/http_server_message.h"
#include "platform/files.h"

namespace zorv {

// A file that is still being written. It stays open, so that its readers do not notice its renaming.
class THttpPartial {
 public:
  THttpPartial(TFile file, const THashDigest& digest, int64_t full_size, TDateTime file_time)
      : digest(digest),
        full_size(full_size),
        file_time(file_time),
        file_(std::make_shared<TFile>(std::move(file))) {}

  // What its readers read: the file being written, or a copy of it once it is verified.
  std::shared_ptr<const TFile> File() const;
  // Moves its readers to a copy with the same bytes, so that the file being written can be given away.
  void SwitchTo(TFile copy);

  const THashDigest digest;
  const int64_t full_size;
  const TDateTime file_time;  // unless zero, the file gets it when a reader has had it whole
  int id = 0;
  std::atomic<bool> done = false;  // complete, and with the right digest
  std::atomic<bool> aborted = false;
  std::atomic<bool> dated = false;
  int readers = 0;  // under the list's lock

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const TFile> file_;
};

struct TPartialReading {
  // The last byte of each answer, until the digest is known to match: for readers who do not check it.
  bool hold_back_last_byte = false;
  std::chrono::milliseconds patience{10000};  // with a file that has stopped growing
};

// The downloads that others may read while they grow. For any thread.
class THttpPartials {
 public:
  explicit THttpPartials(TLogFamily* log = nullptr) : log_(log) {}

  // Gives the registration number; 0 for a size that is not known.
  int Add(TFile part_file, const THashDigest& digest, int64_t full_size, TDateTime file_time = {});
  // One that is done is found for as long as somebody reads it.
  std::shared_ptr<THttpPartial> Find(const THashDigest& digest);
  // A reader of the file as it grows, which must end before the list does. Errors are logged to `log`.
  std::shared_ptr<IHttpContent> Associate(std::shared_ptr<THttpPartial> partial, TLogFamily& log,
                                          const TPartialReading& options = {});
  // Both end the writer's registration. After Abort its readers fail at their next step.
  std::shared_ptr<THttpPartial> Done(int id) { return End(id, &THttpPartial::done); }
  void Abort(int id) { End(id, &THttpPartial::aborted); }
  size_t Used();

 private:
  class TReader;
  struct TEntry {
    std::weak_ptr<THttpPartial> partial;
    std::shared_ptr<THttpPartial> writer;
  };

  std::shared_ptr<THttpPartial> End(int id, std::atomic<bool> THttpPartial::*outcome);
  // `dating` tells whether the reader gave the file its time, and how that went.
  void Remove(THttpPartial& partial, std::string_view dating);
  std::unique_lock<std::mutex> LockAndPrune();
  // With the lock held.
  void Log(const std::string& message) const;

  TLogFamily* const log_;
  std::mutex mutex_;
  std::vector<TEntry> entries_;
  int last_id_ = 0;
};

}  // namespace zorv

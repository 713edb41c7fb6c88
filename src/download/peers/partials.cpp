#include "download/peers/partials.h"

#include <algorithm>

namespace zorv {

using std::chrono::steady_clock;

std::shared_ptr<const TFile> THttpPartial::File() const {
  const std::lock_guard lock(mutex_);
  return file_;
}

void THttpPartial::SwitchTo(TFile copy) {
  auto file = std::make_shared<const TFile>(std::move(copy));
  const std::lock_guard lock(mutex_);
  file_ = std::move(file);
}

class THttpPartials::TReader : public IHttpContent {
 public:
  TReader(THttpPartials& owner, std::shared_ptr<THttpPartial> partial, TLogFamily& log,
          const TPartialReading& options)
      : owner_(owner), partial_(std::move(partial)), log_(log), options_(options) {}
  TReader(const TReader&) = delete;
  TReader& operator=(const TReader&) = delete;
  ~TReader() override { owner_.Remove(*partial_, dating_); }

  void Select(int64_t /*start*/, int64_t end) override { end_ = std::min(end, partial_->full_size); }

  size_t Read(int64_t position, std::span<char> buffer) override {
    // So that no answer, whole or a range, is complete before the digest has vouched for all of its bytes.
    const int64_t allowed = end_ - (options_.hold_back_last_byte && !partial_->done ? 1 : 0);
    const auto wanted = static_cast<size_t>(std::clamp<int64_t>(allowed - position, 0, std::ssize(buffer)));
    const size_t count = wanted > 0 ? partial_->File()->ReadAt(position, buffer.first(wanted)) : 0;
    // Only now, since the file of a withdrawn download may already hold something else.
    if (partial_->aborted) {
      LogEnd("hrpAbort");
      throw EHttpPeerCache("The download was withdrawn");
    }
    if (count == 0) {
      CheckPatience();
      return 0;
    }
    deadline_ = steady_clock::now() + options_.patience;
    if (position + static_cast<int64_t>(count) == partial_->full_size) {
      SetFileTime();
      LogEnd("hrpDone");
    }
    return count;
  }

 private:
  void CheckPatience() {
    // A reader who waits for a late range is served by any growth.
    if (const int64_t size = partial_->File()->Size(); std::exchange(seen_size_, size) != size) {
      deadline_ = steady_clock::now() + options_.patience;
    }
    if (steady_clock::now() <= deadline_) return;
    log_.Log(sllWarning, "ProcessBody: ProgressiveID=% timeout % at %/%", partial_->id,
             partial_->File()->Path(), seen_size_, partial_->full_size);
    throw EHttpPeerCache("The download has stalled");
  }

  void LogEnd(std::string_view result) const {
    log_.Log(sllTrace, "ProcessBody=% id=% fn=%", result, partial_->id, partial_->File()->Path());
  }

  void SetFileTime() {
    if (partial_->file_time.IsZero() || partial_->dated.exchange(true)) return;
    try {
      SetFileDateUtc(partial_->File()->Path(), partial_->file_time);
      dating_ = " FileSetDate";
    } catch (const ESystemError&) {
      dating_ = " FileSetDate failed";
    }
  }

  THttpPartials& owner_;
  const std::shared_ptr<THttpPartial> partial_;
  TLogFamily& log_;
  const TPartialReading options_;
  int64_t end_ = partial_->full_size;  // of the answer
  int64_t seen_size_ = -1;
  steady_clock::time_point deadline_;
  std::string_view dating_;
};

std::unique_lock<std::mutex> THttpPartials::LockAndPrune() {
  std::unique_lock lock(mutex_);
  std::erase_if(entries_, [](const TEntry& entry) { return entry.partial.expired(); });
  return lock;
}

int THttpPartials::Add(TFile part_file, const THashDigest& digest, int64_t full_size, TDateTime file_time) {
  if (full_size <= 0) return 0;
  const std::string path = part_file.Path();
  const auto partial = std::make_shared<THttpPartial>(std::move(part_file), digest, full_size, file_time);
  const auto lock = LockAndPrune();
  partial->id = ++last_id_;
  entries_.push_back({partial, partial});
  Log(Format("Add(%,size=%)=% n=0", path, full_size, last_id_));
  return last_id_;
}

std::shared_ptr<THttpPartial> THttpPartials::Find(const THashDigest& digest) {
  const auto lock = LockAndPrune();
  for (const TEntry& entry : entries_) {
    std::shared_ptr<THttpPartial> partial = entry.partial.lock();
    if (partial && !partial->aborted && partial->digest == digest) return partial;
  }
  return nullptr;
}

std::shared_ptr<IHttpContent> THttpPartials::Associate(std::shared_ptr<THttpPartial> partial, TLogFamily& log,
                                                       const TPartialReading& options) {
  const auto lock = LockAndPrune();
  Log(Format("Associate(%)=% n=%", partial->File()->Path(), partial->aborted ? "false" : "true",
             ++partial->readers));
  return std::make_shared<TReader>(*this, std::move(partial), log, options);
}

void THttpPartials::Remove(THttpPartial& partial, std::string_view dating) {
  const auto lock = LockAndPrune();
  Log(Format("Remove(%)=% n=%%", partial.id, partial.aborted ? "false" : "true", --partial.readers, dating));
}

std::shared_ptr<THttpPartial> THttpPartials::End(int id, std::atomic<bool> THttpPartial::*outcome) {
  const auto lock = LockAndPrune();
  for (TEntry& entry : entries_) {
    if (!entry.writer || entry.writer->id != id) continue;
    (*entry.writer).*outcome = true;
    std::shared_ptr<THttpPartial> ended = std::exchange(entry.writer, nullptr);
    Log(outcome == &THttpPartial::done ? Format("Done(%)=true n=%", id, ended->readers)
                                       : Format("Abort(%)=%", id, ended->readers));
    return ended;
  }
  if (outcome == &THttpPartial::done) Log(Format("Done(%)=false n=0", id));
  return nullptr;
}

void THttpPartials::Log(const std::string& message) const {
  if (!log_) return;
  const auto writing =
      std::ranges::count_if(entries_, [](const TEntry& entry) { return entry.writer != nullptr; });
  log_->Log(sllTrace, "% used=%/%", message, writing, entries_.size());
}

size_t THttpPartials::Used() {
  const auto lock = LockAndPrune();
  return entries_.size();
}

}  // namespace zorv

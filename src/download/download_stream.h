#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>

#include "common/slot_ring.h"
#include "crypto/digest.h"
#include "download/progress_meter.h"
#include "net/http_message.h"
#include "platform/files.h"

namespace zorv {

struct TStreamOptions {
  std::optional<THashKind> hasher;
  TProgressMeter meter;
  int64_t expected_size = 0;             // for progress, until an answer announces one
  int64_t limit_bandwidth = 0;           // bytes per second; below 1 there is none
  std::chrono::milliseconds timeout{0};  // of the whole transfer; 0 for none
  // A third taker, given every byte that the file holds at the end, those kept from before too. What it
  // raises ends the download. It must outlive the stream.
  ISlotTaker* copy = nullptr;
};

// Where a download's bytes go: into the file and the digest, at the allowed rate, with progress. The thread
// that receives them keeps the rate, the time-out and the progress; the file and the digest each take them on
// a thread of their own. Its methods are called on the receiving thread.
class TStreamRedirect : public IHttpSink {
 public:
  // It goes on after what the file holds, which must then be readable.
  TStreamRedirect(TFile file, TStreamOptions options);

  // What a source has to deliver.
  THttpRange MissingRange() const { return {.start = kept_size_}; }
  int64_t Size() const { return size_; }
  // What the file will hold by the last answer's head: what stays and what it announced; 0 when unknown.
  int64_t AnnouncedSize() const { return announced_size_; }
  // Holds until the next Restore.
  void SetLimitBandwidth(int64_t bytes_per_second) { limit_ = bytes_per_second; }
  // Undoes all that a failed source has done, so that the next one can start. If it was the file or the
  // progress callback that failed and not the source, it raises that error again.
  void Restore();

  void Begin(const THttpResponse& head) override;
  // A failure to write the file is raised by a later call, or by Finish.
  void Write(std::string_view bytes) override;
  // A silent server may be a slow one.
  void OnWait() override { Write({}); }
  std::span<char> Space() override { return ring_.Space(); }
  void Received(size_t count) override;

  // Reports the end and closes the file. Gives the digest in lower case, or nothing without a hasher.
  std::string Finish();

 private:
  // After `put` has put the next `count` bytes into the ring.
  template <class Put>
  void Accept(size_t count, Put put);
  void CutToKeptSize();
  // The digest and the copy are given again what the file keeps, through the same ring; the file is not.
  void GiveKept();
  void RaiseOwnFailure();
  void Throttle(size_t count);
  void Tick(int64_t count);
  std::vector<ISlotTaker*> Takers();

  TFile file_;
  TStreamOptions options_;
  std::optional<THasher> hasher_;
  int64_t kept_size_;
  int64_t size_ = 0;
  int64_t announced_size_ = 0;
  int64_t limit_;
  const std::chrono::steady_clock::time_point started_at_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point paid_until_ = started_at_;
  std::exception_ptr own_failure_;
  int64_t write_from_ = 0;  // the file holds what lies before
  TSlotTakerFunction digest_taker_;
  TSlotTakerFunction file_taker_;
  TSlotRing ring_;  // last, since its threads use the file and the hasher
};

}  // namespace zorv

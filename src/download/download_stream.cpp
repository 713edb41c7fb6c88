#include "download/download_stream.h"

#include <thread>

#include "base/format.h"
#include "net/errors.h"

namespace zorv {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

TStreamRedirect::TStreamRedirect(TFile file, TStreamOptions options)
    : file_(std::move(file)),
      options_(std::move(options)),
      hasher_(options_.hasher ? std::optional<THasher>(*options_.hasher) : std::nullopt),
      kept_size_(file_.Size()),
      limit_(options_.limit_bandwidth),
      digest_taker_([this](int64_t, std::string_view bytes) { hasher_->Update(bytes); }),
      file_taker_([this](int64_t position, std::string_view bytes) {
        if (position >= write_from_) file_.Write(bytes);
      }),
      ring_(Takers(), kept_size_) {
  CutToKeptSize();
}

std::vector<ISlotTaker*> TStreamRedirect::Takers() {
  std::vector<ISlotTaker*> takers;
  if (hasher_) takers.push_back(&digest_taker_);
  if (options_.copy) takers.push_back(options_.copy);
  takers.push_back(&file_taker_);
  return takers;
}

void TStreamRedirect::Restore() {
  RaiseOwnFailure();
  limit_ = options_.limit_bandwidth;
  if (size_ != kept_size_) CutToKeptSize();
}

void TStreamRedirect::RaiseOwnFailure() {
  if (!own_failure_) own_failure_ = ring_.Failure();
  if (own_failure_) std::rethrow_exception(own_failure_);
}

void TStreamRedirect::CutToKeptSize() {
  ring_.Drain();
  RaiseOwnFailure();
  if (file_.Size() != kept_size_) file_.Resize(kept_size_);
  if (hasher_) hasher_->FinishHex();
  write_from_ = kept_size_;
  if (hasher_ && kept_size_ > 0) GiveKept();
  file_.Seek(size_ = kept_size_);
  ring_.MoveTo(size_);
  ring_.Expect(options_.expected_size - size_);
  options_.meter.Start(size_, options_.expected_size);
}

void TStreamRedirect::GiveKept() {
  ring_.MoveTo(0);
  ring_.Expect(kept_size_);
  for (int64_t given = 0; given < kept_size_;) {
    const std::span<char> space = ring_.Space();
    const size_t count = file_.ReadAt(
        given, space.first(static_cast<size_t>(std::min<int64_t>(std::ssize(space), kept_size_ - given))));
    if (count == 0) throw EError(Format("% has shrunk", file_.Path()));
    ring_.Put(count);
    given += static_cast<int64_t>(count);
  }
  ring_.Drain();
  RaiseOwnFailure();
}

void TStreamRedirect::Begin(const THttpResponse& head) {
  if (head.status == 200) kept_size_ = 0;
  if (size_ != kept_size_) CutToKeptSize();
  const bool has_size = head.content_length >= 0 && head.content_length <= INT64_MAX - size_;
  announced_size_ = has_size ? size_ + head.content_length : 0;
  options_.meter.Start(size_, has_size ? announced_size_ : options_.expected_size);
  ring_.Expect(has_size ? std::max<int64_t>(head.content_length, 1) : options_.expected_size - size_);
  paid_until_ = steady_clock::now();
}

void TStreamRedirect::Write(std::string_view bytes) {
  Accept(bytes.size(), [&] { ring_.Put(bytes); });
}

void TStreamRedirect::Received(size_t count) {
  Accept(count, [&] { ring_.Put(count); });
}

template <class Put>
void TStreamRedirect::Accept(size_t count, Put put) {
  try {
    put();
    RaiseOwnFailure();
    size_ += static_cast<int64_t>(count);
    Tick(static_cast<int64_t>(count));
    if (limit_ > 0) Throttle(count);
  } catch (const std::exception&) {
    own_failure_ = std::current_exception();
    throw;
  }
}

void TStreamRedirect::Tick(int64_t count) {
  if (options_.timeout > 0ms && steady_clock::now() - started_at_ > options_.timeout) {
    throw ESocketTimeout(Format("The download timed out after % ms", options_.timeout.count()));
  }
  options_.meter.Advance(count);
}

void TStreamRedirect::Throttle(size_t count) {
  // Sleeps are coarse, so a little time can be made up for; a long silence earns no burst.
  const std::chrono::duration<double> price(static_cast<double>(count) / static_cast<double>(limit_));
  paid_until_ = std::max(paid_until_, steady_clock::now() - 100ms) +
                std::chrono::duration_cast<steady_clock::duration>(price);
  while (steady_clock::now() < paid_until_) {
    std::this_thread::sleep_until(std::min(paid_until_, steady_clock::now() + 250ms));
    Tick(0);
  }
}

std::string TStreamRedirect::Finish() {
  ring_.Drain();
  RaiseOwnFailure();
  options_.meter.End();
  file_.Close();
  return hasher_ ? hasher_->FinishHex() : "";
}

}  // namespace zorv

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
      ring_(Takers(), kept_size_) {
  CutToKeptSize();
}

std::vector<TSlotRing::TTaker> TStreamRedirect::Takers() {
  std::vector<TSlotRing::TTaker> takers = TakersOfKept();
  takers.emplace_back([this](int64_t, std::string_view bytes) { file_.Write(bytes); });
  return takers;
}

std::vector<TSlotRing::TTaker> TStreamRedirect::TakersOfKept() {
  std::vector<TSlotRing::TTaker> takers;
  if (hasher_) takers.emplace_back([this](int64_t, std::string_view bytes) { hasher_->Update(bytes); });
  if (options_.copy) takers.push_back(options_.copy);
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
  if (hasher_ && kept_size_ > 0) {
    int64_t hashed = 0;
    const auto read = [&](std::span<char> space) {
      const size_t count = file_.ReadAt(
          hashed, space.first(static_cast<size_t>(std::min<uint64_t>(space.size(), kept_size_ - hashed))));
      hashed += static_cast<int64_t>(count);
      return count;
    };
    Pour(read, TakersOfKept());
    if (hashed != kept_size_) throw EError(Format("% has shrunk", file_.Path()));
  }
  file_.Seek(size_ = kept_size_);
  ring_.MoveTo(size_);
  options_.meter.Start(size_, options_.expected_size);
}

void TStreamRedirect::Begin(const THttpResponse& head) {
  if (head.status == 200) kept_size_ = 0;
  if (size_ != kept_size_) CutToKeptSize();
  const bool has_size = head.content_length >= 0 && head.content_length <= INT64_MAX - size_;
  announced_size_ = has_size ? size_ + head.content_length : 0;
  options_.meter.Start(size_, has_size ? announced_size_ : options_.expected_size);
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
  // A slow stream reaches the file, and so the agents that read it as it grows, without waiting for a full
  // slot.
  if (steady_clock::now() < paid_until_) ring_.StartTakers();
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

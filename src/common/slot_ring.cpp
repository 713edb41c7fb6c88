#include "common/slot_ring.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/format.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

int64_t RoundUp(int64_t value, int64_t unit) { return (value + unit - 1) / unit * unit; }

int64_t CapacityFor(int64_t size) {
  if (size <= 0 || size >= TSlotRing::kMaxCapacity) return TSlotRing::kMaxCapacity;
  const int64_t pages = RoundUp(size, TSlotRing::kPageSize);
  return pages <= TSlotRing::kMaxSlotSize ? pages : RoundUp(pages, TSlotRing::kMaxSlotSize);
}

}  // namespace

TSlotRing::TSlotRing(std::vector<ISlotTaker*> takers, int64_t position)
    : takers_(std::move(takers)),
      end_(position),
      taken_ends_(takers_.size(), position),
      failed_(takers_.size(), false) {}

TSlotRing::~TSlotRing() { StopTakers(); }

void TSlotRing::Expect(int64_t size) {
  const std::lock_guard lock(mutex_);
  wanted_capacity_ = CapacityFor(size);
}

void TSlotRing::StartTakers() {
  try {
    threads_.reserve(takers_.size());
    while (threads_.size() < takers_.size()) {
      const size_t taker = threads_.size();
      threads_.emplace_back(TThreadOptions{.name = "slot taker", .stack_size = kTakerStackSize},
                            [this, taker] { Take(taker); });
    }
  } catch (const std::exception& error) {
    StopTakers();
    // What was put is given to no one, so that the one who puts hears of this and does not wait.
    const std::lock_guard lock(mutex_);
    std::ranges::fill(taken_ends_, end_);
    failed_.assign(failed_.size(), true);
    failure_ = std::make_exception_ptr(EError(Format(
        "The system has run out of threads, or of memory for a stack of % KiB, for the takers of a stream: %",
        kTakerStackSize >> 10, error.what())));
  }
}

void TSlotRing::StopTakers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  put_.notify_all();
  threads_.clear();  // each joins
  stopping_ = false;
}

void TSlotRing::RaiseFailure() {
  const std::lock_guard lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

std::span<char> TSlotRing::Space() {
  std::unique_lock lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
  if (capacity_ != wanted_capacity_ && LeastTaken() == end_) {
    memory_.reset();
    try {
      memory_ = std::make_unique_for_overwrite<TPage[]>(static_cast<size_t>(wanted_capacity_ / kPageSize));
    } catch (const std::bad_alloc&) {
      capacity_ = 0;
      throw EError(
          Format("Out of memory for the % KiB that a stream passes through", wanted_capacity_ >> 10));
    }
    capacity_ = wanted_capacity_;
    slot_size_ = std::min(capacity_, kMaxSlotSize);
  }
  const int64_t end = EndOfSlot(end_);
  // The slot is free once every taker is done with what it held a round ago.
  taken_.wait(lock, [&] { return LeastTaken() >= end - capacity_ || failure_; });
  if (failure_) std::rethrow_exception(failure_);
  return {At(end_), static_cast<size_t>(end - end_)};
}

void TSlotRing::Put(size_t count) {
  RaiseFailure();
  if (count == 0) return;
  {
    const std::lock_guard lock(mutex_);
    end_ += static_cast<int64_t>(count);
  }
  if (threads_.empty()) StartTakers();
  put_.notify_all();
  RaiseFailure();
}

void TSlotRing::Put(std::string_view bytes) {
  RaiseFailure();
  while (!bytes.empty()) {
    const std::span<char> space = Space();
    const size_t count = std::min(space.size(), bytes.size());
    std::memcpy(space.data(), bytes.data(), count);
    Put(count);
    bytes.remove_prefix(count);
  }
}

void TSlotRing::Drain() {
  std::unique_lock lock(mutex_);
  taken_.wait(lock, [&] { return LeastTaken() == end_; });
}

void TSlotRing::MoveTo(int64_t position) {
  const std::lock_guard lock(mutex_);
  end_ = position;
  std::ranges::fill(taken_ends_, position);
}

std::exception_ptr TSlotRing::Failure() {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void TSlotRing::Take(size_t taker) {
  std::unique_lock lock(mutex_);
  for (;;) {
    put_.wait(lock, [&] { return taken_ends_[taker] < end_ || stopping_; });
    if (taken_ends_[taker] == end_) return;
    const int64_t start = taken_ends_[taker];
    const int64_t end = std::min(end_, EndOfSlot(start));
    if (!failed_[taker]) {
      const std::string_view bytes(At(start), static_cast<size_t>(end - start));
      lock.unlock();
      std::exception_ptr failure;
      try {
        takers_[taker]->Take(start, bytes);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure) {
        failed_[taker] = true;
        if (!failure_) failure_ = failure;
      }
    }
    taken_ends_[taker] = end;
    taken_.notify_all();
  }
}

int64_t TSlotRing::EndOfSlot(int64_t position) const { return (position / slot_size_ + 1) * slot_size_; }

int64_t TSlotRing::LeastTaken() const { return std::ranges::min(taken_ends_); }

}  // namespace zorv

#include "download/slot_ring.h"

#include <algorithm>
#include <cstring>

namespace zorv {
namespace {

constexpr int64_t kSlotSize = TSlotRing::kSlotSize;
constexpr int64_t kCapacity = kSlotSize * TSlotRing::kSlotCount;

int64_t EndOfSlot(int64_t position) { return (position / kSlotSize + 1) * kSlotSize; }

}  // namespace

TSlotRing::TSlotRing(std::vector<TTaker> takers, int64_t position)
    : takers_(std::move(takers)),
      memory_(std::make_unique_for_overwrite<TPage[]>(kCapacity / sizeof(TPage))),
      end_(position),
      taken_ends_(takers_.size(), position),
      failed_(takers_.size(), false) {}

TSlotRing::~TSlotRing() {
  StopTakers();
  TakeHere();
}

void TSlotRing::StartTakers() {
  if (!threads_.empty()) return;
  try {
    for (size_t taker = 0; taker < takers_.size(); ++taker)
      threads_.emplace_back([this, taker] { Take(taker); });
  } catch (...) {
    StopTakers();
    throw;
  }
}

void TSlotRing::StopTakers() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  put_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  stopping_ = false;
}

std::span<char> TSlotRing::Space() {
  std::unique_lock lock(mutex_);
  const int64_t end = EndOfSlot(end_);
  // The slot is free once every taker is done with what it held a round ago.
  taken_.wait(lock, [&] { return LeastTaken() >= end - kCapacity; });
  return {memory_[0].bytes + end_ % kCapacity, static_cast<size_t>(end - end_)};
}

void TSlotRing::Put(size_t count) {
  bool slot_is_full = false;
  {
    const std::lock_guard lock(mutex_);
    end_ += static_cast<int64_t>(count);
    slot_is_full = end_ % kSlotSize == 0;
  }
  // A stream that fits in a slot is taken at its end, on this thread, with no wait for another.
  if (slot_is_full) StartTakers();
  put_.notify_all();
}

void TSlotRing::Put(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::span<char> space = Space();
    const size_t count = std::min(space.size(), bytes.size());
    std::memcpy(space.data(), bytes.data(), count);
    Put(count);
    bytes.remove_prefix(count);
  }
}

void TSlotRing::Drain() {
  if (threads_.empty()) return TakeHere();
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
    TakeNext(taker, lock);
  }
}

void TSlotRing::TakeHere() {
  std::unique_lock lock(mutex_);
  for (size_t taker = 0; taker < takers_.size(); ++taker) {
    while (taken_ends_[taker] < end_) TakeNext(taker, lock);
  }
}

void TSlotRing::TakeNext(size_t taker, std::unique_lock<std::mutex>& lock) {
  const int64_t start = taken_ends_[taker];
  const int64_t end = std::min(end_, EndOfSlot(start));
  if (!failed_[taker]) {
    lock.unlock();
    std::exception_ptr failure;
    try {
      takers_[taker](start, {memory_[0].bytes + start % kCapacity, static_cast<size_t>(end - start)});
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

int64_t TSlotRing::LeastTaken() const { return std::ranges::min(taken_ends_); }

void Pour(const std::function<size_t(std::span<char>)>& read, std::vector<TSlotRing::TTaker> takers) {
  TSlotRing ring(std::move(takers));
  while (const size_t count = read(ring.Space())) ring.Put(count);
  ring.Drain();
  if (const std::exception_ptr failure = ring.Failure()) std::rethrow_exception(failure);
}

std::string PouredHexDigest(THashKind kind, TFile& file) {
  THasher hasher(kind);
  Pour(std::bind_front(&TFile::Read, &file),
       {[&](int64_t, std::string_view bytes) { hasher.Update(bytes); }});
  return hasher.FinishHex();
}

}  // namespace zorv

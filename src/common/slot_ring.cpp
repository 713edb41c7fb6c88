#include "common/slot_ring.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <new>

#include "base/format.h"
#include "base/owners.h"
#include "platform/host.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

// Threads that take for one ring after another. On a busy machine a new thread waits long for a core, which
// each small download would pay for; a thread that waits for work runs at once. A thread left without work
// for a while ends, and the next call joins it.
class TTakerThreads {
 public:
  // The pool of this process. A forked child has none of the threads of the pool it copied, one of which may
  // have held its mutex at the fork, so the child leaves that pool untouched and makes its own.
  static TTakerThreads& Shared() {
    static TImmortal<std::atomic<TTakerThreads*>> current(nullptr);
    // At the exit, those that have ended are joined and the others end no more, so that ThreadSanitizer
    // finds none left unjoined. Nothing is waited for: at a Windows exit the other threads are gone.
    static const TScopeExit close_at_exit([] {
      if (TTakerThreads* pool = current->load(std::memory_order_acquire); pool && pool->IsOfThisProcess()) {
        pool->Close();
      }
    });
    TTakerThreads* pool = current->load(std::memory_order_acquire);
    if (pool && pool->IsOfThisProcess()) return *pool;
    auto fresh = std::make_unique<TTakerThreads>(pool);
    // On failure another thread of this process has made one, and `pool` is it.
    if (!current->compare_exchange_strong(pool, fresh.get(), std::memory_order_acq_rel)) return *pool;
    return *fresh.release();  // lives until the process ends, as `current` does
  }

  explicit TTakerThreads(const TTakerThreads* forked_from) : forked_from_(forked_from) {}

  // On a waiting thread, or else on a new one. Raises ESystemError when the system has no thread to give.
  void Run(std::function<void()> job) {
    const std::lock_guard lock(mutex_);
    JoinEnded();
    jobs_.push_back(std::move(job));
    if (waiting_ >= jobs_.size()) return work_.notify_one();
    TWorker& worker = workers_.emplace_back();
    try {
      worker.thread = TThread({.name = "slot taker", .stack_size = TSlotRing::kTakerStackSize},
                              [this, &worker] { Serve(worker); });
    } catch (...) {
      workers_.pop_back();
      jobs_.pop_back();
      throw;
    }
  }

 private:
  static constexpr std::chrono::seconds kLinger{1};

  bool IsOfThisProcess() const { return process_ == HostProcessId(); }

  void Close() {
    const std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock) return;
    closing_ = true;
    JoinEnded();
  }

  struct TWorker {
    TThread thread;
    bool ended = false;
  };

  // With the mutex held.
  void JoinEnded() {
    std::erase_if(workers_, [](TWorker& worker) {
      if (worker.ended) worker.thread.Join();
      return worker.ended;
    });
  }

  void Serve(TWorker& worker) {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++waiting_;
      bool has_work = work_.wait_for(lock, kLinger, [&] { return !jobs_.empty() || closing_; });
      if (closing_) {
        work_.wait(lock, [&] { return !jobs_.empty(); });
        has_work = true;
      }
      --waiting_;
      if (!has_work) {
        worker.ended = true;
        return;
      }
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<std::function<void()>> jobs_;
  size_t waiting_ = 0;
  bool closing_ = false;
  std::list<TWorker> workers_;
  const int64_t process_ = HostProcessId();
  const TTakerThreads* const forked_from_;  // never touched; held so that a leak check finds it reachable
};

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
    for (size_t taker = 0; taker < takers_.size(); ++taker) {
      const auto run = [this, taker] {
        Take(taker);
        const std::lock_guard lock(mutex_);
        --running_;
        taken_.notify_all();
      };
      {
        const std::lock_guard lock(mutex_);
        ++running_;
      }
      try {
        TTakerThreads::Shared().Run(run);
      } catch (...) {
        const std::lock_guard lock(mutex_);
        --running_;
        throw;
      }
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
  started_ = true;
}

void TSlotRing::StopTakers() {
  std::unique_lock lock(mutex_);
  stopping_ = true;
  put_.notify_all();
  taken_.wait(lock, [&] { return running_ == 0; });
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
  if (!started_) StartTakers();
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

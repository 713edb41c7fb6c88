#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

#include "platform/threads.h"

namespace zorv {

// One who takes every byte that a ring is given, in order, on a thread that the ring keeps for it.
class ISlotTaker {
 public:
  virtual ~ISlotTaker() = default;
  // The bytes from `position` on. What it raises ends the stream: it is given nothing more, and the one who
  // puts hears of it at the next Space or Put.
  virtual void Take(int64_t position, std::string_view bytes) = 0;
};

// A taker made of a function.
template <class Function>
class TSlotTakerOf : public ISlotTaker {
 public:
  explicit TSlotTakerOf(Function take) : take_(std::move(take)) {}
  void Take(int64_t position, std::string_view bytes) override { take_(position, bytes); }

 private:
  Function take_;
};

using TSlotTakerFunction = TSlotTakerOf<std::function<void(int64_t position, std::string_view bytes)>>;

// Bytes that one thread puts into a ring of slots and that each taker takes, all of them and in order, on a
// thread of its own: so a download is received, written and digested at once. Byte j of the stream lies at an
// address equal to j modulo the page size, where the kernel keeps it too, since copies between addresses that
// are not so are several times slower.
//
// One thread, the one who puts, calls every method. The takers' threads start with the first bytes put; they
// are shared with other rings, one after another, and a forked child starts its own.
class TSlotRing {
 public:
  static constexpr int64_t kPageSize = 4096;
  static constexpr int64_t kMaxSlotSize = int64_t{1} << 20;
  static constexpr int64_t kMaxCapacity = 16 * kMaxSlotSize;
  // Enough for a taker that writes a file or digests; the DLL's threads share 2 GiB of addresses.
  static constexpr size_t kTakerStackSize = 256 << 10;

  // The takers must outlive the ring.
  explicit TSlotRing(std::vector<ISlotTaker*> takers, int64_t position = 0);
  TSlotRing(const TSlotRing&) = delete;
  TSlotRing& operator=(const TSlotRing&) = delete;
  // The takers take what was put, then their threads end.
  ~TSlotRing();

  // The bytes to come number `size`, or are not known when it is 0 or less. The ring's memory follows: the
  // whole stream in one slot when it fits in kMaxSlotSize, else slots of that size up to kMaxCapacity. Holds
  // from the next Space once the takers have taken all that was put.
  void Expect(int64_t size);

  // Memory for the next bytes, up to the end of their slot. Waits until every taker is done with it. Raises
  // a taker's failure, and says so when there is no memory for the ring.
  std::span<char> Space();
  // The first `count` bytes of Space() are the next ones. The first bytes start the takers' threads. Raises a
  // taker's failure, and says which resource ran out when a thread cannot start.
  void Put(size_t count);
  // Copies them in.
  void Put(std::string_view bytes);
  // Waits until every taker has taken all that was put.
  void Drain();
  // After Drain: the next byte put is that at `position`.
  void MoveTo(int64_t position);
  // The first failure of a taker, or null.
  std::exception_ptr Failure();

 private:
  struct alignas(kPageSize) TPage {
    char bytes[kPageSize];
  };

  // When the system has no thread to give, the failure says which resource ran out.
  void StartTakers();
  void StopTakers();
  void RaiseFailure();
  // The loop of a taker's thread.
  void Take(size_t taker);
  int64_t EndOfSlot(int64_t position) const;
  int64_t LeastTaken() const;
  char* At(int64_t position) const { return memory_[0].bytes + position % capacity_; }

  const std::vector<ISlotTaker*> takers_;
  bool started_ = false;
  std::mutex mutex_;               // guards all below
  std::condition_variable put_;    // to the takers
  std::condition_variable taken_;  // to the one who puts
  // The memory changes only while the takers have taken all, so they read it without the mutex.
  std::unique_ptr<TPage[]> memory_;
  int64_t capacity_ = 0;
  int64_t slot_size_ = 0;
  int64_t wanted_capacity_ = kMaxCapacity;
  int64_t end_;  // of what was put
  std::vector<int64_t> taken_ends_;
  std::vector<bool> failed_;
  std::exception_ptr failure_;
  bool stopping_ = false;
  int running_ = 0;  // takers on their threads
};

}  // namespace zorv

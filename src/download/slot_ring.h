#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "crypto/digest.h"
#include "platform/files.h"

namespace zorv {

// Bytes that one thread puts into a ring of slots and that each taker takes, all of them and in order, on a
// thread of its own: so a download is received, written and digested at once. Byte j of the stream lies at an
// address equal to j modulo the page size, where the kernel keeps it too, since copies between addresses that
// are not so are several times slower.
class TSlotRing {
 public:
  // Called with the bytes from `position` on; what it raises is kept, and it is given nothing more.
  using TTaker = std::function<void(int64_t position, std::string_view bytes)>;

  static constexpr size_t kSlotSize = 1 << 20;
  static constexpr size_t kSlotCount = 16;

  explicit TSlotRing(std::vector<TTaker> takers, int64_t position = 0);
  TSlotRing(const TSlotRing&) = delete;
  TSlotRing& operator=(const TSlotRing&) = delete;
  // The takers take what was put before they stop.
  ~TSlotRing();

  // Once a slot is full, the takers take on threads of their own; before, they take at Drain. This starts the
  // threads earlier, for a stream that comes slowly.
  void StartTakers();

  // Memory for the next bytes, up to the end of their slot. Waits until every taker is done with it.
  std::span<char> Space();
  // The first `count` bytes of Space() are the next ones.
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
  struct alignas(4096) TPage {
    char bytes[4096];
  };

  // Their threads end once they have taken what was put.
  void StopTakers();
  // The loop of a taker's thread.
  void Take(size_t taker);
  // For takers that have no thread.
  void TakeHere();
  void TakeNext(size_t taker, std::unique_lock<std::mutex>& lock);
  int64_t LeastTaken() const;

  const std::vector<TTaker> takers_;
  const std::unique_ptr<TPage[]> memory_;
  std::mutex mutex_;
  std::condition_variable put_;    // to the takers
  std::condition_variable taken_;  // to the one who puts
  int64_t end_;                    // of what was put
  std::vector<int64_t> taken_ends_;
  std::vector<bool> failed_;
  std::exception_ptr failure_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last, so that they end before what they use goes
};

// Puts all that `read` gives, until it gives 0, into a ring for the takers, and waits until they have taken
// it. Raises the first failure of a taker.
void Pour(const std::function<size_t(std::span<char>)>& read, std::vector<TSlotRing::TTaker> takers);

// The digest of a file from where it is to its end, read on this thread and digested on another.
std::string PouredHexDigest(THashKind kind, TFile& file);

}  // namespace zorv

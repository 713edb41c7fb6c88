// Threads that the system's tools and debuggers show by name.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zorv {

// Names the calling thread. Linux keeps the first 15 bytes; Windows keeps it from version 10 1607 on.
void SetCurrentThreadName(std::string_view name);

struct TThreadOptions {
  std::string name;
  size_t stack_size = 0;  // 0 for the system's default
};

// Runs a function, which must not raise, on a thread of its own. Freeing it waits for the end.
class TThread {
 public:
  TThread() = default;
  // Raises ESystemError when the system has no thread to give.
  TThread(TThreadOptions options, std::function<void()> body);
  TThread(TThread&& other) noexcept = default;
  TThread& operator=(TThread&& other) noexcept;
  ~TThread() { Join(); }

  bool Joinable() const { return state_ != nullptr; }
  void Join();

  struct TState;

 private:
  struct TFree {
    void operator()(TState* state) const;
  };

  std::unique_ptr<TState, TFree> state_;
};

// A wait that touches nothing of the host's. Within a TBlockingHookScope the hook runs it, so that the host
// may let its other threads run meanwhile; elsewhere it simply runs.
void RunBlocking(const std::function<void()>& wait);
void SleepBlocking(std::chrono::milliseconds span);
// Sleeps, as SleepBlocking, for `least` and a random part of `spread`. The random part keeps threads and
// processes that have collided from doing so again.
void PauseAtRandom(std::chrono::milliseconds least, std::chrono::milliseconds spread);

using TBlockingHook = void (*)(const std::function<void()>& wait);

// Sets the calling thread's hook, none included, and gives the one before back at its end.
class TBlockingHookScope {
 public:
  explicit TBlockingHookScope(TBlockingHook hook);
  TBlockingHookScope(const TBlockingHookScope&) = delete;
  TBlockingHookScope& operator=(const TBlockingHookScope&) = delete;
  ~TBlockingHookScope();

 private:
  TBlockingHook previous_;
};

}  // namespace zorv

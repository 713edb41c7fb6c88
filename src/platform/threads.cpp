#include "platform/threads.h"

#include <random>
#include <thread>
#include <utility>

namespace zorv {
namespace {

thread_local TBlockingHook blocking_hook = nullptr;

}  // namespace

void RunBlocking(const std::function<void()>& wait) { blocking_hook ? blocking_hook(wait) : wait(); }

void SleepBlocking(std::chrono::milliseconds span) {
  RunBlocking([span] { std::this_thread::sleep_for(span); });
}

TBlockingHookScope::TBlockingHookScope(TBlockingHook hook) : previous_(std::exchange(blocking_hook, hook)) {}
TBlockingHookScope::~TBlockingHookScope() { blocking_hook = previous_; }

void PauseAtRandom(std::chrono::milliseconds least, std::chrono::milliseconds spread) {
  SleepBlocking(least + std::chrono::milliseconds(std::random_device()() % spread.count()));
}

TThread& TThread::operator=(TThread&& other) noexcept {
  Join();
  state_ = std::move(other.state_);
  return *this;
}

}  // namespace zorv

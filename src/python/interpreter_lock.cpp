#include "python/interpreter_lock.h"

#include <functional>

namespace zorv {
namespace {

void WaitWithoutLock(const std::function<void()>& wait) {
  SleepingIfEnded([&] { WithoutInterpreterLock(wait); });
}

}  // namespace

TLockReleasedInWaits::TLockReleasedInWaits() : hook_(WaitWithoutLock) {}

}  // namespace zorv

#pragma once

#include <chrono>
#include <exception>
#include <thread>

#include "platform/threads.h"
#include "python/reference.h"

namespace zorv {

// While the interpreter shuts down, it ends each other thread that wants the lock, on Linux by unwinding it.
// Our destructors would then use Python without the lock, so such a thread sleeps until the process ends.
template <class Work>
auto SleepingIfEnded(Work work) {
  try {
    return work();
  } catch (...) {
    while (!std::current_exception()) std::this_thread::sleep_for(std::chrono::hours(1));
    throw;
  }
}

// Lets other Python threads run. No Python object may be touched, or released, inside its scope.
class TReleasedLock {
 public:
  TReleasedLock() : state_(PyEval_SaveThread()) {}
  TReleasedLock(const TReleasedLock&) = delete;
  TReleasedLock& operator=(const TReleasedLock&) = delete;
  // While the interpreter shuts down, taking the lock ends the thread by unwinding it.
  ~TReleasedLock() noexcept(false) { PyEval_RestoreThread(state_); }

  // The thread's state, which the lock is taken back with.
  const PyThreadState* Saved() const { return state_; }

 private:
  PyThreadState* state_;
  const TBlockingHookScope no_hook_{nullptr};
};

// Takes the lock on any thread, also one that holds it. Never wait for it while holding a mutex that a
// Python function takes.
class THeldLock {
 public:
  THeldLock() : state_(SleepingIfEnded(PyGILState_Ensure)) {}
  THeldLock(const THeldLock&) = delete;
  THeldLock& operator=(const THeldLock&) = delete;
  ~THeldLock() { PyGILState_Release(state_); }

 private:
  PyGILState_STATE state_;
};

template <class Work>
auto WithoutInterpreterLock(Work work) {
  const TReleasedLock released;
  return work();
}

// Within its scope the thread keeps the lock, but lets go of it while a lower floor waits (RunBlocking). What
// the scope's code holds must stay valid while other Python threads run.
class TLockReleasedInWaits {
 public:
  TLockReleasedInWaits();

 private:
  const TBlockingHookScope hook_;
};

}  // namespace zorv

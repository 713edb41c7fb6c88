#pragma once

#include <memory>
#include <utility>

namespace zorv {

template <auto Release>
struct TReleaser {
  template <class T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

// Owns a handle of a C library: TOwned<X509, X509_free>.
template <class T, auto Release>
using TOwned = std::unique_ptr<T, TReleaser<Release>>;

// Runs an action, which must not throw, when the scope ends.
template <class Action>
class [[nodiscard]] TScopeExit {
 public:
  explicit TScopeExit(Action action) : action_(std::move(action)) {}
  TScopeExit(const TScopeExit&) = delete;
  TScopeExit& operator=(const TScopeExit&) = delete;
  ~TScopeExit() {
    if (armed_) action_();
  }

  void Dismiss() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

// A static that is never destroyed, for what threads and other statics use until the process ends.
template <class T>
class TImmortal {
 public:
  template <class... Arguments>
  explicit TImmortal(Arguments&&... arguments) : value_(std::forward<Arguments>(arguments)...) {}
  ~TImmortal() {}

  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  union {
    T value_;
  };
};

// One callable made of several, for std::visit.
template <class... Cases>
struct TOverloaded : Cases... {
  using Cases::operator()...;
};
template <class... Cases>
TOverloaded(Cases...) -> TOverloaded<Cases...>;

}  // namespace zorv

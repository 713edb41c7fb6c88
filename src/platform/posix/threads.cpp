#include "platform/threads.h"

#include <pthread.h>

#include "platform/system_error.h"

namespace zorv {
namespace {

constexpr size_t kMaxNameSize = 15;

}  // namespace

struct TThread::TState {
  TThreadOptions options;
  std::function<void()> body;
  pthread_t id{};
};

void TThread::TFree::operator()(TState* state) const { delete state; }

void SetCurrentThreadName(std::string_view name) {
  pthread_setname_np(pthread_self(), std::string(name.substr(0, kMaxNameSize)).c_str());
}

TThread::TThread(TThreadOptions options, std::function<void()> body)
    : state_(new TState{std::move(options), std::move(body)}) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  if (state_->options.stack_size > 0) pthread_attr_setstacksize(&attributes, state_->options.stack_size);
  const auto run = [](void* state) -> void* {
    auto& own = *static_cast<TState*>(state);
    if (!own.options.name.empty()) SetCurrentThreadName(own.options.name);
    own.body();
    return nullptr;
  };
  const int error = pthread_create(&state_->id, &attributes, run, state_.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    state_.reset();
    throw ESystemError("pthread_create", error);
  }
}

void TThread::Join() {
  if (!state_) return;
  pthread_join(state_->id, nullptr);
  state_.reset();
}

}  // namespace zorv

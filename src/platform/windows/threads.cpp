#include "platform/windows/win32.h"
// After the system's headers.
#include <process.h>

#include "platform/system_error.h"
#include "platform/threads.h"

namespace zorv {

struct TThread::TState {
  TThreadOptions options;
  std::function<void()> body;
  THandle handle;
};

namespace {

// Windows before 10 1607 has none.
using TSetThreadDescription = HRESULT WINAPI(HANDLE, PCWSTR);

unsigned __stdcall Run(void* state) {
  auto& own = *static_cast<TThread::TState*>(state);
  if (!own.options.name.empty()) SetCurrentThreadName(own.options.name);
  own.body();
  return 0;
}

}  // namespace

void TThread::TFree::operator()(TState* state) const { delete state; }

void SetCurrentThreadName(std::string_view name) {
  static TSetThreadDescription* const set = FindKernelFunction<TSetThreadDescription>("SetThreadDescription");
  if (set) set(GetCurrentThread(), ToWide(name).c_str());
}

TThread::TThread(TThreadOptions options, std::function<void()> body)
    : state_(new TState{std::move(options), std::move(body)}) {
  const uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(state_->options.stack_size), Run,
                                          state_.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    state_.reset();
    throw ESystemError("_beginthreadex");
  }
  state_->handle = THandle(reinterpret_cast<HANDLE>(handle));
}

void TThread::Join() {
  if (!state_) return;
  WaitForSingleObject(state_->handle.Get(), INFINITE);
  state_.reset();
}

}  // namespace zorv

#include "platform/threads.h"

namespace zorv {

TThread& TThread::operator=(TThread&& other) noexcept {
  Join();
  state_ = std::move(other.state_);
  return *this;
}

}  // namespace zorv

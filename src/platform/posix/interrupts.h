#pragma once

#include <cerrno>

namespace zorv {

// Repeats a system call for as long as a signal interrupts it.
template <class Call>
auto RetryInterrupted(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace zorv

#pragma once

#include <string>
#include <string_view>

#include "base/errors.h"

namespace zorv {

// errno, or GetLastError() on Windows.
int LastSystemError();
std::string SystemErrorText(int code);

// A failed call of the operating system: "<action>: <the system's text>".
class ESystemError : public EError {
 public:
  explicit ESystemError(std::string_view action, int code = LastSystemError())
      : EError(std::string(action) + ": " + SystemErrorText(code)), code_(code) {}

  int Code() const { return code_; }

 private:
  int code_;
};

// Raises ESystemError "<action> <subject>". It takes views so that nothing can disturb the last error first.
[[noreturn]] inline void ThrowLastSystemError(std::string_view action, std::string_view subject) {
  const int code = LastSystemError();
  throw ESystemError(std::string(action).append(" ").append(subject), code);
}

}  // namespace zorv

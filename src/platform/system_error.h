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

 protected:
  struct TWholeMessage {};
  ESystemError(TWholeMessage, std::string message, int code) : EError(std::move(message)), code_(code) {}

 private:
  int code_;
};

// What the rule for names refuses to open or make, whatever the system: another account's link, what is no
// regular file where one is wanted, a name that the system takes as a device. It carries the system's nearest
// code, so that it is handled where a failed open is.
enum class TRefusal { ForeignLink, Special, Folder, Name };
int SystemCodeOf(TRefusal refusal);

class ERefusedEntry : public ESystemError {
 public:
  ERefusedEntry(std::string message, TRefusal refusal)
      : ESystemError(TWholeMessage{}, std::move(message), SystemCodeOf(refusal)) {}
  // What is neither a file nor a folder, in the words of both systems.
  static ERefusedEntry Special(std::string_view path) {
    return {"Unable to open " + std::string(path) + ": it is a pipe, a device or a socket",
            TRefusal::Special};
  }
};

// Raises ESystemError "<action> <subject>". It takes views so that nothing can disturb the last error first.
[[noreturn]] inline void ThrowLastSystemError(std::string_view action, std::string_view subject) {
  const int code = LastSystemError();
  throw ESystemError(std::string(action).append(" ").append(subject), code);
}

}  // namespace zorv

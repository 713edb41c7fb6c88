#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "platform/child_process.h"

namespace zorv {

// A child's exit code other than 0. The message holds its error output.
class EOSError : public EError {
 public:
  EOSError(int32_t exit_code, std::string_view error_output);

  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

struct TRunOptions {
  // It also ends the wait for outputs that a grandchild keeps open.
  std::chrono::milliseconds timeout = std::chrono::hours(1);
  TChildOptions child;
  // Both are called on the calling thread, every 100 ms and at the end.
  std::function<void(std::string_view output_so_far)> on_output;
  std::function<bool()> is_canceled;
};

// Gives the bytes of the child's standard output. A time-out, a cancellation or any other error ends the
// child.
std::string RunAndWait(const std::string& command_line, const TRunOptions& options = {});

}  // namespace zorv

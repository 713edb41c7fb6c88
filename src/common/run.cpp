/*
 * Polls a child process until it ends, is canceled or exceeds its time, then returns its output or
 * raises.
 */
#include "common/run.h"

#include "base/format.h"
#include "platform/system_error.h"

namespace zorv {

EOSError::EOSError(int32_t exit_code, std::string_view error_output)
    : EError(Sprintf("System error, (OS Code %d):\r\n%s : %s", exit_code, SystemErrorText(exit_code),
                     error_output)),
      code_(exit_code) {}

std::string RunAndWait(const std::string& command_line, const TRunOptions& options) {
  constexpr std::chrono::milliseconds kPollInterval{100};
  TChildProcess child(command_line, options.child);
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    const std::optional<int32_t> exit_code = child.Wait(kPollInterval);
    if (options.on_output) options.on_output(child.Output());
    // Comes before the exit code, so a cancellation counts even when the child has just ended with
    // 0.
    if (options.is_canceled && options.is_canceled()) throw EError("Canceled by user: " + command_line);
    // An empty optional equals no number, so without an exit code both checks fall through.
    if (exit_code == 0) return child.Output();
    if (exit_code) throw EOSError(*exit_code, child.ErrorOutput());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // With a timeout of 1000 ms, 1000.7 ms floors to 1000 and is not yet over.
    if (std::chrono::floor<std::chrono::milliseconds>(elapsed) > options.timeout) {
      throw EError("Timeout running " + command_line);
    }
  }
}

}  // namespace zorv

#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "base/text.h"
#include "platform/host.h"

namespace zorv {

struct TChildOptions {
  std::string input;
  std::string working_folder;  // empty: the current one
  // Another account to run as, on Windows only.
  std::string user;
  std::string domain;
  TSecret password;
};

// The arguments of a command line by Windows' rules: blanks separate, double quotes group, and backslashes
// are plain except before a quote.
TStrings SplitCommandLine(std::string_view command_line);

// A hidden process that inherits three pipes and nothing else. No shell reads its command line.
// One that still runs when this object goes is ended, on Windows with exit code 1223.
class TChildProcess {
 public:
  TChildProcess(const std::string& command_line, const TChildOptions& options);
  ~TChildProcess();

  // Moves the pipes' data for at most that long. The exit code comes once the process has ended and both its
  // outputs are closed; on Linux, that of a process ended by a signal is 128 and the signal's number.
  std::optional<int32_t> Wait(std::chrono::milliseconds limit);

  // What has arrived so far.
  const std::string& Output() const;
  const std::string& ErrorOutput() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

// Starts a program with raised rights, without waiting for it. Not available on Linux.
bool ShellExecuteRunAs(const std::string& program, const std::string& parameters, bool hidden,
                       const TEnvironmentChanges& variables = {}, void* parent_window = nullptr);

}  // namespace zorv

#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>

#include "base/format.h"
#include "platform/posix/interrupts.h"
#include "platform/posix/spawn.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

struct TPipe {
  explicit TPipe(std::string_view name) {
    if (pipe2(ends.data(), O_CLOEXEC) < 0) throw EError(Format("Unable to create % Pipe for process", name));
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;
  ~TPipe() {
    Close(kReadEnd);
    Close(kWriteEnd);
  }

  void Close(int end) {
    if (ends[end] >= 0) close(std::exchange(ends[end], -1));
  }

  void Receive() {
    std::array<char, 65536> buffer;
    const ssize_t count =
        RetryInterrupted([&] { return read(ends[kReadEnd], buffer.data(), buffer.size()); });
    if (count < 0) throw ESystemError("Unable to read the output of a process");
    if (count == 0) Close(kReadEnd);
    data.append(buffer.data(), count);
  }

  void Send() {
    const ssize_t count = write(ends[kWriteEnd], data.data() + sent, data.size() - sent);
    if (count > 0) sent += count;
    if (sent == data.size()) Close(kWriteEnd);
  }

  static constexpr int kReadEnd = 0;
  static constexpr int kWriteEnd = 1;
  std::array<int, 2> ends;
  std::string data;
  size_t sent = 0;
};

}  // namespace

struct TChildProcess::TState {
  bool OutputsClosed() const { return output.ends[TPipe::kReadEnd] < 0 && errors.ends[TPipe::kReadEnd] < 0; }

  void MoveData(std::chrono::milliseconds limit) {
    pollfd watched[] = {{input.ends[TPipe::kWriteEnd], POLLOUT, 0},
                        {output.ends[TPipe::kReadEnd], POLLIN, 0},
                        {errors.ends[TPipe::kReadEnd], POLLIN, 0}};
    if (poll(watched, std::size(watched), static_cast<int>(limit.count())) <= 0) return;
    if (watched[0].revents) input.Send();
    if (watched[1].revents) output.Receive();
    if (watched[2].revents) errors.Receive();
  }

  void Reap() {
    int status = 0;
    const pid_t ended = waitpid(id, &status, WNOHANG);
    if (ended == 0) return;
    id = 0;
    if (ended < 0) throw ESystemError("Unable to wait for a process");
    exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  TPipe input{"input"};
  TPipe output{"stdout"};
  TPipe errors{"stderr"};
  pid_t id = 0;
  std::optional<int32_t> exit_code;
};

TChildProcess::TChildProcess(const std::string& command_line, const TChildOptions& options)
    : state_(std::make_unique<TState>()) {
  if (!options.user.empty()) throw ENotAvailable("Running a process as another user");
  state_->input.data = options.input;
  fcntl(state_->input.ends[TPipe::kWriteEnd], F_SETFL, O_NONBLOCK);
  state_->id = Spawn(SplitCommandLine(command_line), options.working_folder,
                     {state_->input.ends[TPipe::kReadEnd], state_->output.ends[TPipe::kWriteEnd],
                      state_->errors.ends[TPipe::kWriteEnd]});
  // The input's reading end stays open here, so that a child that does not read causes no SIGPIPE.
  state_->output.Close(TPipe::kWriteEnd);
  state_->errors.Close(TPipe::kWriteEnd);
}

TChildProcess::~TChildProcess() {
  if (state_->id == 0) return;
  if (kill(state_->id, SIGKILL) == 0) RetryInterrupted([&] { return waitpid(state_->id, nullptr, 0); });
}

std::optional<int32_t> TChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (state_->id != 0 && limit > 0ms) {
    // The end of a process is no event of its pipes, but as a rule it follows their closing at once.
    state_->MoveData(state_->OutputsClosed() ? 2ms : limit);
    if (state_->OutputsClosed()) state_->Reap();
    limit = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  }
  return state_->exit_code;
}

const std::string& TChildProcess::Output() const { return state_->output.data; }
const std::string& TChildProcess::ErrorOutput() const { return state_->errors.data; }

bool ShellExecuteRunAs(const std::string&, const std::string&, bool, const TEnvironmentChanges&, void*) {
  throw ENotAvailable("Starting a program with raised rights");
}

}  // namespace zorv

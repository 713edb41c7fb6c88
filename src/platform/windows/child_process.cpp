#include "platform/child_process.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

#include <array>
#include <random>

#include "base/format.h"
#include "base/owners.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

constexpr DWORD kPipeSize = 65536;

// A named pipe, because anonymous ones can only be served by threads, which a grandchild could block for
// ever. While it is open, one transfer is under way and its event tells when that is over.
class TPipe {
 public:
  TPipe(std::string_view role, bool to_child) : to_child_(to_child) {
    std::random_device random;
    const std::wstring name = ToWide(Sprintf(R"(\\.\pipe\zorv-%08x%08x%08x)", random(), random(), random()));
    const DWORD direction = to_child ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    // Nobody else may open the child's end first, and read what it is given or write what it says.
    TSecurity owner_only(TAccess::OwnerOnly);
    pipe_ = THandle(
        CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                         PIPE_REJECT_REMOTE_CLIENTS, 1, kPipeSize, kPipeSize, 0, owner_only.Attributes()));
    SECURITY_ATTRIBUTES inheritable{.nLength = sizeof inheritable, .bInheritHandle = TRUE};
    const DWORD rights =
        to_child ? GENERIC_READ | FILE_WRITE_ATTRIBUTES : GENERIC_WRITE | FILE_READ_ATTRIBUTES;
    if (pipe_)
      child_end = THandle(CreateFileW(name.c_str(), rights, 0, &inheritable, OPEN_EXISTING, 0, nullptr));
    if (!child_end || !event_) throw EError(Format("Unable to create % Pipe for process", role));
  }
  TPipe(const TPipe&) = delete;
  TPipe& operator=(const TPipe&) = delete;

  // The system must be done with the buffers before they go.
  ~TPipe() {
    DWORD count = 0;
    if (pipe_ && transfer_.hEvent) {
      CancelIoEx(pipe_.Get(), &transfer_);
      GetOverlappedResult(pipe_.Get(), &transfer_, &count, TRUE);
    }
  }

  bool IsOpen() const { return bool(pipe_); }
  HANDLE Event() const { return event_.Get(); }

  void StartTransfer() {
    if (to_child_ && sent_ == data.size()) return Close();
    transfer_ = {.hEvent = Event()};
    const BOOL done = to_child_
                          ? WriteFile(pipe_.Get(), data.data() + sent_,
                                      std::min<size_t>(data.size() - sent_, kPipeSize), nullptr, &transfer_)
                          : ReadFile(pipe_.Get(), buffer_.data(), buffer_.size(), nullptr, &transfer_);
    if (!done && GetLastError() != ERROR_IO_PENDING) Close();
  }

  void ContinueIfReady() {
    if (!pipe_ || WaitForSingleObject(Event(), 0) != WAIT_OBJECT_0) return;
    DWORD count = 0;
    if (!GetOverlappedResult(pipe_.Get(), &transfer_, &count, FALSE)) return Close();
    if (to_child_) {
      sent_ += count;
    } else {
      data.append(buffer_.data(), count);
    }
    StartTransfer();
  }

  THandle child_end;
  std::string data;

 private:
  void Close() { pipe_ = THandle(); }

  const bool to_child_;
  THandle event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  THandle pipe_;
  OVERLAPPED transfer_{};
  std::array<char, kPipeSize> buffer_;
  size_t sent_ = 0;
};

THandle Start(const std::string& command_line, const TChildOptions& options, std::array<HANDLE, 3> streams) {
  STARTUPINFOEXW startup{{.cb = sizeof(STARTUPINFOW),
                          .dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES,
                          .wShowWindow = SW_HIDE,
                          .hStdInput = streams[0],
                          .hStdOutput = streams[1],
                          .hStdError = streams[2]}};
  std::wstring command = ToWide(command_line);
  const std::wstring given_folder = ToWide(options.working_folder);
  const wchar_t* folder = given_folder.empty() ? nullptr : given_folder.c_str();
  PROCESS_INFORMATION started{};
  const auto check = [&](BOOL succeeded) {
    if (!succeeded) ThrowLastSystemError("Unable to run", command_line);
  };

  if (options.user.empty()) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    check(InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size));
    const TScopeExit release([&] { DeleteProcThreadAttributeList(startup.lpAttributeList); });
    check(UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                    streams.data(), sizeof streams, nullptr, nullptr));
    check(CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                         nullptr, folder, &startup.StartupInfo, &started));
  } else {
    std::wstring password = ToWide(options.password.Reveal());
    const TScopeExit wipe([&] { SecureZeroMemory(password.data(), password.size() * sizeof(wchar_t)); });
    check(CreateProcessWithLogonW(
        ToWide(options.user).c_str(), options.domain.empty() ? nullptr : ToWide(options.domain).c_str(),
        password.c_str(), 0, nullptr, command.data(), 0, nullptr, folder, &startup.StartupInfo, &started));
  }
  const THandle thread(started.hThread);
  return THandle(started.hProcess);
}

}  // namespace

struct TChildProcess::TState {
  std::array<TPipe*, 3> Pipes() { return {&input, &output, &errors}; }

  TPipe input{"input", true};
  TPipe output{"stdout", false};
  TPipe errors{"stderr", false};
  THandle process;
};

TChildProcess::TChildProcess(const std::string& command_line, const TChildOptions& options)
    : state_(std::make_unique<TState>()) {
  state_->input.data = options.input;
  state_->process =
      Start(command_line, options,
            {state_->input.child_end.Get(), state_->output.child_end.Get(), state_->errors.child_end.Get()});
  for (TPipe* pipe : state_->Pipes()) {
    pipe->child_end = THandle();
    pipe->StartTransfer();
  }
}

TChildProcess::~TChildProcess() {
  constexpr DWORD kEndingTimeMs = 5000;
  const HANDLE process = state_->process.Get();
  if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT && TerminateProcess(process, ERROR_CANCELLED)) {
    WaitForSingleObject(process, kEndingTimeMs);
  }
}

std::optional<int32_t> TChildProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (limit.count() > 0) {
    std::vector<HANDLE> awaited;
    const bool drained = !state_->output.IsOpen() && !state_->errors.IsOpen();
    if (drained) awaited.push_back(state_->process.Get());
    for (const TPipe* pipe : state_->Pipes()) {
      if (pipe->IsOpen()) awaited.push_back(pipe->Event());
    }
    const DWORD woken = WaitForMultipleObjects(awaited.size(), awaited.data(), FALSE, limit.count());
    if (woken == WAIT_FAILED) throw ESystemError("Unable to wait for a process");
    if (drained && woken == WAIT_OBJECT_0) {
      DWORD code = 0;
      if (!GetExitCodeProcess(state_->process.Get(), &code))
        throw ESystemError("Unable to wait for a process");
      return static_cast<int32_t>(code);
    }
    for (TPipe* pipe : state_->Pipes()) pipe->ContinueIfReady();
    limit = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  }
  return std::nullopt;
}

const std::string& TChildProcess::Output() const { return state_->output.data; }
const std::string& TChildProcess::ErrorOutput() const { return state_->errors.data; }

bool ShellExecuteRunAs(const std::string& program, const std::string& parameters, bool hidden,
                       const TEnvironmentChanges& variables, void* parent_window) {
  const TInheritedVariables inherited(variables);
  const std::wstring wide_program = ToWide(program);
  const std::wstring wide_parameters = ToWide(parameters);
  SHELLEXECUTEINFOW request{.cbSize = sizeof request,
                            .fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI,
                            .hwnd = static_cast<HWND>(parent_window),
                            .lpVerb = L"runAs",
                            .lpFile = wide_program.c_str(),
                            .lpParameters = wide_parameters.c_str(),
                            .nShow = hidden ? SW_HIDE : SW_SHOWNORMAL};
  return ShellExecuteExW(&request);
}

}  // namespace zorv

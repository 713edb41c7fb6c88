#include "platform/windows/win32.h"

#include "platform/system_error.h"
#include "winupdate/service_context.h"

namespace zorv {
namespace {

class TProxyProcess : public IProxyProcess {
 public:
  explicit TProxyProcess(const std::string& command_line) {
    std::wstring command = ToWide(command_line);
    STARTUPINFOW startup{.cb = sizeof startup};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &started)) {
      ThrowLastSystemError("Unable to run", command_line);
    }
    const THandle thread(started.hThread);
    process_ = THandle(started.hProcess);
  }
  ~TProxyProcess() override {
    constexpr DWORD kEndingTimeMs = 30'000;
    if (TerminateProcess(process_.Get(), ERROR_CANCELLED)) WaitForSingleObject(process_.Get(), kEndingTimeMs);
  }
  int64_t Id() const override { return GetProcessId(process_.Get()); }

 private:
  THandle process_;
};

}  // namespace

std::unique_ptr<IProxyProcess> StartProxyProcess(const std::string& command_line) {
  return std::make_unique<TProxyProcess>(command_line);
}

}  // namespace zorv

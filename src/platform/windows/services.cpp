#include "platform/services.h"

#include "platform/windows/win32.h"

#include <winsvc.h>

#include <vector>

namespace zorv {
namespace {

constexpr ULONGLONG kWaitLimitMs = 5000;
constexpr DWORD kPollPauseMs = 50;

// Asks for no more rights than the job needs, so that any account can read a state. Calls on a service that
// could not be opened fail in turn.
class TService {
 public:
  TService(const std::string& name, const std::string& machine, DWORD rights)
      : manager_(
            OpenSCManagerW(machine.empty() ? nullptr : ToWide(machine).c_str(), nullptr, SC_MANAGER_CONNECT)),
        service_(manager_ ? OpenServiceW(manager_.Get(), ToWide(name).c_str(), rights) : nullptr) {}

  SC_HANDLE Get() const { return service_.Get(); }

  TServiceState State() const {
    SERVICE_STATUS status{};
    return QueryServiceStatus(Get(), &status) ? TServiceState{status.dwCurrentState} : TServiceState::Unknown;
  }

  bool WaitFor(TServiceState wanted) const {
    for (const ULONGLONG start = GetTickCount64();; Sleep(kPollPauseMs)) {
      const TServiceState state = State();
      if (state == wanted) return true;
      if (state == TServiceState::Unknown || GetTickCount64() - start >= kWaitLimitMs) return false;
    }
  }

 private:
  TOwnedHandle<SC_HANDLE, CloseServiceHandle> manager_;
  TOwnedHandle<SC_HANDLE, CloseServiceHandle> service_;
};

}  // namespace

TServiceState GetServiceState(const std::string& service, const std::string& machine) {
  return TService(service, machine, SERVICE_QUERY_STATUS).State();
}

bool StartServiceAndWait(const std::string& service, const std::string& machine) {
  const TService opened(service, machine, SERVICE_START | SERVICE_QUERY_STATUS);
  // A refusal may only mean that it runs, or is about to.
  StartServiceW(opened.Get(), 0, nullptr);
  return opened.WaitFor(TServiceState::Running);
}

bool StopServiceAndWait(const std::string& service, const std::string& machine) {
  const TService opened(service, machine, SERVICE_STOP | SERVICE_QUERY_STATUS);
  SERVICE_STATUS status{};
  return ControlService(opened.Get(), SERVICE_CONTROL_STOP, &status) &&
         opened.WaitFor(TServiceState::Stopped);
}

std::optional<TServiceStartType> GetServiceStartType(const std::string& service, const std::string& machine) {
  constexpr DWORD kLargestConfiguration = 8 << 10;
  std::vector<QUERY_SERVICE_CONFIGW> buffer(kLargestConfiguration / sizeof(QUERY_SERVICE_CONFIGW) + 1);
  DWORD size = 0;
  const TService opened(service, machine, SERVICE_QUERY_CONFIG);
  if (!QueryServiceConfigW(opened.Get(), buffer.data(), kLargestConfiguration, &size)) return std::nullopt;
  return TServiceStartType{buffer[0].dwStartType};
}

bool SetServiceStartType(const std::string& service, TServiceStartType type, const std::string& machine) {
  return ChangeServiceConfigW(TService(service, machine, SERVICE_CHANGE_CONFIG).Get(), SERVICE_NO_CHANGE,
                              static_cast<DWORD>(type), SERVICE_NO_CHANGE, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr);
}

}  // namespace zorv

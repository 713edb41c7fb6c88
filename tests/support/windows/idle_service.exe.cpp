// A service that does nothing, and takes a moment to start.
#include "platform/windows/win32.h"

#include <winsvc.h>

namespace {

// The dispatcher called by main starts Run, which registers Control, reports a pending start and
// 200 ms later reports running. Control answers a stop request with the stopped state. Both report
// through this handle, so it is set before the first report.
SERVICE_STATUS_HANDLE service;

void Report(DWORD state) {
  SERVICE_STATUS status{SERVICE_WIN32_OWN_PROCESS, state, SERVICE_ACCEPT_STOP};
  SetServiceStatus(service, &status);
}

void WINAPI Control(DWORD request) {
  if (request == SERVICE_CONTROL_STOP) Report(SERVICE_STOPPED);
}

void WINAPI Run(DWORD, wchar_t** arguments) {
  service = RegisterServiceCtrlHandlerW(arguments[0], Control);
  Report(SERVICE_START_PENDING);
  Sleep(200);
  Report(SERVICE_RUNNING);
}

}  // namespace

int main() {
  wchar_t any_name[] = L"";
  // The empty entry ends the table.
  const SERVICE_TABLE_ENTRYW table[] = {{any_name, Run}, {}};
  return !StartServiceCtrlDispatcherW(table);
}

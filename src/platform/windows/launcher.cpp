#include "platform/launcher.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

namespace zorv {

bool StartDetached(const std::string& command_line, const TEnvironmentChanges& variables) {
  const TInheritedVariables inherited(variables);
  std::wstring text = ToWide(command_line);
  STARTUPINFOW startup{.cb = sizeof startup};
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &started)) {
    return false;
  }
  const THandle process(started.hProcess), thread(started.hThread);
  return true;
}

bool OpenWithDefaultHandler(const std::string& target, const TEnvironmentChanges& variables) {
  const TInheritedVariables inherited(variables);
  // Results up to this one are error codes.
  constexpr intptr_t kLastError = 32;
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", ToWide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<intptr_t>(result) > kLastError;
}

}  // namespace zorv

#include "platform/windows/win32.h"

#include <sddl.h>

#include "base/format.h"
#include "base/unicode.h"
#include "platform/account.h"

namespace zorv {

std::wstring ToWide(std::string_view text) {
  const std::u16string units = Utf8ToUtf16(text);
  return {units.begin(), units.end()};
}

std::string FromWide(std::wstring_view text) { return Utf16ToUtf8(std::u16string(text.begin(), text.end())); }

FARPROC FindKernelAddress(const char* name) {
  for (const wchar_t* library : {L"kernel32.dll", L"kernelbase.dll"}) {
    if (const HMODULE module = GetModuleHandleW(library)) {
      if (const FARPROC found = GetProcAddress(module, name)) return found;
    }
  }
  return nullptr;
}

TSecurity::TSecurity(TAccess access) {
  if (access == TAccess::Default) return;
  // The administrators keep what they had by inheritance before: full control.
  const std::string administrators = access == TAccess::OwnerAndAdministrators ? "(A;OICI;FA;;;BA)" : "";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(
          ToWide(Format("D:P(A;OICI;FA;;;%)(A;OICI;FA;;;SY)%", GetCurrentUserSid(), administrators)).c_str(),
          SDDL_REVISION_1, descriptor_.Receive(), nullptr)) {
    throw ESystemError("Unable to restrict the access to a file");
  }
  attributes_.lpSecurityDescriptor = descriptor_.Get();
}

}  // namespace zorv

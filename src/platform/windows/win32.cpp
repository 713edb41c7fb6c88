#include "platform/windows/win32.h"

#include "base/unicode.h"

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

}  // namespace zorv

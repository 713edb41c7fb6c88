#include "platform/system_error.h"

#include "platform/windows/win32.h"

#include "base/format.h"
#include "base/text.h"

namespace zorv {

int LastSystemError() { return static_cast<int>(GetLastError()); }

int SystemCodeOf(TRefusal refusal) {
  switch (refusal) {
    case TRefusal::ForeignLink: return ERROR_CANT_RESOLVE_FILENAME;
    case TRefusal::Special: return ERROR_BAD_FILE_TYPE;
    case TRefusal::Folder: return ERROR_CANT_ACCESS_FILE;
    default: return ERROR_INVALID_NAME;
  }
}

std::string SystemErrorText(int code) {
  TLocalMemory<wchar_t> text;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(text.Receive()), 0, nullptr);
  if (length == 0) return Sprintf("Error 0x%08X", static_cast<unsigned>(code));
  return std::string(TrimRight(FromWide({text.Get(), length})));
}

}  // namespace zorv

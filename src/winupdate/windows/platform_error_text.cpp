#include "platform/windows/win32.h"

#include "base/text.h"
#include "sysinfo/error_names.h"
#include "winupdate/error_texts.h"

namespace zorv {

std::string detail::PlatformErrorText(int32_t code) {
  const std::string labelled = WindowsErrorCodeToName(code);
  const std::string_view name = SplitOnce(SplitOnce(labelled, "(").second, ")").first;
  if (name != "ERROR") return std::string(name);
  for (const DWORD language : {1033, 0}) {
    TLocalMemory<wchar_t> message;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, language, reinterpret_cast<wchar_t*>(message.Receive()), 0, nullptr);
    if (length == 0) continue;
    std::string text = FromWide({message.Get(), length});
    while (!text.empty() && (text.back() == '.' || IsBlankOrControl(text.back()))) text.pop_back();
    return text;
  }
  return {};
}

}  // namespace zorv

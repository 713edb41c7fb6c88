// What all Win32 code includes, before any other header of the system.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/host.h"

namespace zorv {

// The system's "W" calls take and give these. What is not valid in the source encoding becomes U+FFFD.
std::wstring ToWide(std::string_view text);
std::string FromWide(std::wstring_view text);

// A function of the system that older versions lack, where some keep it in kernelbase alone:
// FindKernelFunction<HRESULT WINAPI(HANDLE, PCWSTR)>("SetThreadDescription"). Null where there is none.
FARPROC FindKernelAddress(const char* name);
template <class Function>
Function* FindKernelFunction(const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(FindKernelAddress(name)));
}

// A path for the file calls: absolute, and in the form that lifts the limit of 260 characters when it is
// long.
std::wstring ToWidePath(std::string_view path);

// The result of a call that fills a buffer and gives the text's length, or at least the buffer's size when
// that is too small: ReadWideText([](wchar_t* text, DWORD size) { return GetTempPathW(size, text); }).
template <class Call>
std::wstring ReadWideText(Call call) {
  std::wstring text(MAX_PATH, L'\0');
  for (;;) {
    const size_t length = call(text.data(), static_cast<DWORD>(text.size()));
    const bool fits = length < text.size();
    text.resize(fits ? length : 2 * length);
    if (fits) return text;
  }
}

// Sets variables for the programs started while it lives, since the shell's calls take no environment.
class TInheritedVariables {
 public:
  explicit TInheritedVariables(const TEnvironmentChanges& variables);
  TInheritedVariables(const TInheritedVariables&) = delete;
  TInheritedVariables& operator=(const TInheritedVariables&) = delete;
  ~TInheritedVariables();

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Owns a handle of any kind: TOwnedHandle<HKEY, RegCloseKey>. Null and INVALID_HANDLE_VALUE both mean none.
template <class Handle, auto Close>
class TOwnedHandle {
 public:
  TOwnedHandle() = default;
  explicit TOwnedHandle(Handle handle) : handle_(handle) {}
  TOwnedHandle(TOwnedHandle&& other) noexcept : handle_(other.Release()) {}
  TOwnedHandle& operator=(TOwnedHandle other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  // Keeps the last error, which a caller further up may be about to read.
  ~TOwnedHandle() {
    if (!*this) return;
    const DWORD error = GetLastError();
    Close(handle_);
    SetLastError(error);
  }

  explicit operator bool() const { return handle_ && static_cast<void*>(handle_) != INVALID_HANDLE_VALUE; }
  Handle Get() const { return handle_; }
  Handle Release() { return std::exchange(handle_, nullptr); }
  // For a call that writes a new handle through a pointer.
  Handle* Receive() {
    *this = TOwnedHandle();
    return &handle_;
  }

 private:
  Handle handle_ = nullptr;
};

using THandle = TOwnedHandle<HANDLE, CloseHandle>;

// Memory that the system hands over and that LocalFree takes back: TLocalMemory<wchar_t>.
template <class T>
using TLocalMemory = TOwnedHandle<T*, LocalFree>;

// The security of a new file, folder or pipe. "Owner only" inherits nothing, and admits the system as POSIX
// does root.
class TSecurity {
 public:
  explicit TSecurity(TAccess access);

  SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

 private:
  TLocalMemory<void> descriptor_;
  SECURITY_ATTRIBUTES attributes_{.nLength = sizeof attributes_};
};

}  // namespace zorv

#include "platform/host.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

#include "platform/system_error.h"

namespace zorv {
namespace {

std::string PathOfModule(HMODULE module) {
  return FromWide(
      ReadWideText([&](wchar_t* text, DWORD size) { return GetModuleFileNameW(module, text, size); }));
}

}  // namespace

int64_t HostProcessId() { return GetCurrentProcessId(); }

TStrings HostArguments() {
  int count = 0;
  const TLocalMemory<wchar_t*> texts(CommandLineToArgvW(GetCommandLineW(), &count));
  TStrings arguments;
  for (const wchar_t* text : std::span(texts.Get(), count)) arguments.push_back(FromWide(text));
  return arguments;
}

std::string HostExecutablePath() { return PathOfModule(nullptr); }

std::string PathOfBinaryAt(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<const wchar_t*>(address), &module);
  return module ? PathOfModule(module) : "";
}

std::optional<std::string> GetEnvironment(const std::string& name) {
  const std::wstring wide_name = ToWide(name);
  if (GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0) == 0) return std::nullopt;
  return FromWide(ReadWideText(
      [&](wchar_t* text, DWORD size) { return GetEnvironmentVariableW(wide_name.c_str(), text, size); }));
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  if (!SetEnvironmentVariableW(ToWide(name).c_str(), value ? ToWide(*value).c_str() : nullptr) &&
      GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
    ThrowLastSystemError("Unable to set the environment variable", name);
  }
}

TInheritedVariables::TInheritedVariables(const TEnvironmentChanges& variables) {
  for (const auto& [name, value] : variables) {
    saved_.emplace_back(name, GetEnvironment(name));
    SetEnvironment(name, value);
  }
}

TInheritedVariables::~TInheritedVariables() {
  for (const auto& [name, value] : saved_) {
    try {
      SetEnvironment(name, value);
    } catch (const ESystemError&) {
      // A destructor must not raise; the variable then keeps the value given to the programs.
    }
  }
}

void WriteStandardOutput(std::string_view text) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(output, &mode)) {
    const std::wstring wide = ToWide(text);
    WriteConsoleW(output, wide.data(), wide.size(), &written, nullptr);
  } else {
    WriteFile(output, text.data(), text.size(), &written, nullptr);
  }
}

std::string AnsiToUtf8(std::string_view bytes) {
  // No code page needs more units than bytes.
  std::wstring wide(bytes.size(), L'\0');
  wide.resize(MultiByteToWideChar(CP_ACP, 0, bytes.data(), bytes.size(), wide.data(), wide.size()));
  return FromWide(wide);
}

}  // namespace zorv

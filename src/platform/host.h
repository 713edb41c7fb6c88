// The process that has loaded the module.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"

namespace zorv {

// The characters that can open a short command-line option.
#ifdef _WIN32
inline constexpr std::string_view kShortOptionMarks = "-/";
#else
inline constexpr std::string_view kShortOptionMarks = "-";
#endif

int64_t HostProcessId();

// The program's name first.
TStrings HostArguments();

// The full path that the program was started under, links not resolved.
std::string HostExecutablePath();

// The full path of the program or library that holds this code or data.
std::string PathOfBinaryAt(const void* address);

std::optional<std::string> GetEnvironment(const std::string& name);
// No value removes the variable.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);

// Variables that a started program gets on top of those of this process, which keeps its own.
using TEnvironmentChanges = std::vector<std::pair<std::string, std::string>>;

// Writes at once and ignores failures: a service has no standard output.
void WriteStandardOutput(std::string_view text);

// Reads bytes in the system's ANSI code page; on Linux that is UTF-8.
std::string AnsiToUtf8(std::string_view bytes);

}  // namespace zorv

#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zorv {

// Eight lower-case hexadecimal digits.
std::string HexCode(int32_t code);
std::string WuaErrorText(int32_t code);
// The code, its text in quotes, and the source.
std::string AgentErrorText(int32_t code, std::string_view source);
// What is stored and reported about any error of a run.
std::string WuaExceptionText(const std::exception& error);

namespace detail {
// The system's name or message for a code; empty when it has none.
std::string PlatformErrorText(int32_t code);
}  // namespace detail

}  // namespace zorv

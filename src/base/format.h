#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace zorv {

// One value of a message. It borrows texts, so it lives no longer than the call that it is passed to.
struct TFormatArgument {
  TFormatArgument(std::string_view text) : value(text) {}
  TFormatArgument(const std::string& text) : value(std::string_view(text)) {}
  TFormatArgument(const char* text) : value(std::string_view(text ? text : "")) {}
  TFormatArgument(char character) : value(character) {}
  TFormatArgument(double number) : value(number) {}
  TFormatArgument(std::signed_integral auto number) : value(int64_t{number}) {}
  TFormatArgument(std::unsigned_integral auto number) : value(uint64_t{number}) {}

  std::variant<std::string_view, char, int64_t, uint64_t, double> value;
};

std::string FormatList(std::string_view format, std::initializer_list<TFormatArgument> arguments);
std::string SprintfList(std::string_view format, std::initializer_list<TFormatArgument> arguments);

// Fills each bare "%" with the next argument; one that has no argument left stays. Booleans show as 1 and 0.
template <class... Arguments>
std::string Format(std::string_view format, const Arguments&... arguments) {
  return FormatList(format, {arguments...});
}

// Fills printf-style placeholders ("%s", "%d", "%08X", "%.2f"), safely and without regard to the locale.
template <class... Arguments>
std::string Sprintf(std::string_view format, const Arguments&... arguments) {
  return SprintfList(format, {arguments...});
}

// The shortest text that reads back as the same number, as Python's repr() writes it: "1.0", "1e+16", "nan".
std::string FloatToText(double number);

// A byte count for people, with one decimal at most: "895 B", "0.8 KB", "1 MB". Empty for a negative size.
std::string SizeToText(int64_t size, bool no_space = false);

}  // namespace zorv

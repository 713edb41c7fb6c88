#include "base/format.h"

#include <fmt/args.h>
#include <fmt/printf.h>

#include <iterator>

namespace zorv {

std::string FormatList(std::string_view format, std::initializer_list<TFormatArgument> arguments) {
  std::string text;
  for (const TFormatArgument& argument : arguments) {
    const size_t placeholder = format.find('%');
    if (placeholder == format.npos) break;
    text += format.substr(0, placeholder);
    std::visit([&](auto value) { fmt::format_to(std::back_inserter(text), "{}", value); }, argument.value);
    format.remove_prefix(placeholder + 1);
  }
  return text += format;
}

std::string SprintfList(std::string_view format, std::initializer_list<TFormatArgument> arguments) {
  fmt::dynamic_format_arg_store<fmt::printf_context> store;
  for (const TFormatArgument& argument : arguments) {
    std::visit([&](auto value) { store.push_back(value); }, argument.value);
  }
  return fmt::vsprintf(fmt::string_view(format), fmt::basic_format_args<fmt::printf_context>(store));
}

std::string FloatToText(double number) {
  std::string text = fmt::to_string(number);
  if (text.find_first_of(".en") == text.npos) text += ".0";
  return text;
}

std::string SizeToText(int64_t size, bool no_space) {
  static constexpr std::string_view kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  if (size < 0) return {};

  size_t unit = 0;
  uint64_t divisor = 1;
  while (unit + 1 < std::size(kUnits) && static_cast<uint64_t>(size) >= divisor * 896) {
    ++unit;
    divisor *= 1024;
  }
  // Quotient and remainder are scaled apart, since size * 10000 can overflow.
  const uint64_t ten_thousandths = size / divisor * 10000 + size % divisor * 10000 / divisor;
  const uint64_t tenths = (ten_thousandths + 49) / 100 / 10;

  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) text += Format(".%", tenths % 10);
  if (!no_space) text += ' ';
  return text += kUnits[unit];
}

}  // namespace zorv

#include "sysinfo/error_names.h"

#include "base/format.h"
#include "base/text.h"

namespace zorv {
namespace {

// Each line holds a code in hexadecimal, its names, and those of the codes that follow it. The lines are
// sorted.
constexpr char kTable[] =
#include "sysinfo/error_names.inc"
    ;

}  // namespace

std::string_view WindowsErrorNames(uint32_t code) {
  if (code == 0) return {};
  const std::vector<std::string_view> lines = Split(Trim({kTable, sizeof kTable}), "\n");
  const auto first_code = [](std::string_view line) { return ParseInt64(line.substr(0, 8), 16).value_or(0); };
  const auto after = std::ranges::upper_bound(lines, int64_t{code}, {}, first_code);
  const std::string_view line = after[-1];  // the first line is that of code 1
  const std::vector<std::string_view> words = Split(line, " ");
  const int64_t position = code - first_code(line) + 1;
  return position < std::ssize(words) ? words[position] : "";
}

std::string WindowsErrorCodeToName(int64_t code) {
  const auto value = static_cast<uint32_t>(code);
  const std::string_view names = WindowsErrorNames(value);
  return value == 0 ? "" : Sprintf("$%08X (%s)", value, names.empty() ? "ERROR" : names);
}

}  // namespace zorv

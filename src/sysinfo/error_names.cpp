#include "sysinfo/error_names.h"

#include <vector>

#include "base/format.h"
#include "base/text.h"

namespace zorv {
namespace {

// Each line holds a code in hexadecimal, its names, and those of the codes that follow it. The lines are
// sorted.
constexpr char kTable[] =
#include "sysinfo/error_names.inc"
    ;

struct TNamedRun {
  int64_t first_code;
  std::vector<std::string_view> names;  // of first_code and the codes after it
};

std::vector<TNamedRun> ReadTable() {
  std::vector<TNamedRun> runs;
  for (const std::string_view line : Split(Trim({kTable, sizeof kTable}), "\n")) {
    std::vector<std::string_view> words = Split(line, " ");
    const int64_t first_code = ParseInt64(words.front(), 16).value_or(0);
    words.erase(words.begin());
    runs.push_back({first_code, std::move(words)});
  }
  return runs;
}

}  // namespace

std::string_view WindowsErrorNames(uint32_t code) {
  static const std::vector<TNamedRun> runs = ReadTable();
  if (code == 0) return {};
  const auto after = std::ranges::upper_bound(runs, int64_t{code}, {}, &TNamedRun::first_code);
  const TNamedRun& run = after[-1];  // the first run is that of code 1
  const int64_t position = code - run.first_code;
  return position < std::ssize(run.names) ? run.names[position] : "";
}

std::string WindowsErrorCodeToName(int64_t code) {
  const auto value = static_cast<uint32_t>(code);
  const std::string_view names = WindowsErrorNames(value);
  return value == 0 ? "" : Sprintf("$%08X (%s)", value, names.empty() ? "ERROR" : names);
}

}  // namespace zorv

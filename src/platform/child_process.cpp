#include "platform/child_process.h"

namespace zorv {

TStrings SplitCommandLine(std::string_view command_line) {
  TStrings arguments;
  bool in_argument = false;
  bool in_quotes = false;
  size_t backslashes = 0;  // at the end of the argument so far
  for (const char c : command_line) {
    if (!in_quotes && (c == ' ' || c == '\t')) {
      in_argument = false;
    } else {
      if (!std::exchange(in_argument, true)) arguments.emplace_back();
      std::string& argument = arguments.back();
      if (c == '"') argument.resize(argument.size() - (backslashes + 1) / 2);
      if (c == '"' && backslashes % 2 == 0) {
        in_quotes = !in_quotes;
      } else {
        argument += c;
      }
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return arguments;
}

}  // namespace zorv

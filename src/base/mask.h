#pragma once

#include <string_view>

namespace zorv {

struct TMaskOptions {
  bool ignore_case = false;
  bool sets = false;  // "[a-z]" and "[!x]" stand for one character of a set; otherwise "[" is plain
};

// "?" stands for one character and "*" for any run of them, path separators included.
bool MatchesMask(std::string_view text, std::string_view mask, TMaskOptions options = {});

}  // namespace zorv

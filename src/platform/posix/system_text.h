#pragma once

#include <string>

#include "base/text.h"
#include "platform/files.h"

namespace zorv {

// The trimmed content of a file of /proc, /sys or /etc; empty when it cannot be read.
inline std::string ReadSystemText(const std::string& path) {
  try {
    return std::string(Trim(FileToString(path)));
  } catch (const ESystemError&) {
    return {};
  }
}

}  // namespace zorv

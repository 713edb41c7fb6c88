#pragma once

#include "base/format.h"
#include "platform/paths.h"

namespace zorv {

// The command line that has Python run code without double quotes in it.
inline std::string PythonCommand(std::string_view code) {
  return Format(R"("%" -S -X utf8 -c "%")", WithNativeSeparators(ZORV_PYTHON), code);
}

}  // namespace zorv

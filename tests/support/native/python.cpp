/*
 * Builds a command line in which the quoted code runs in UTF-8 mode, without the site module.
 */
#include "native/python.h"

#include "base/format.h"
#include "platform/paths.h"

namespace zorv {

std::string PythonCommand(std::string_view code) {
  return Format(R"("%" -S -X utf8 -c "%")", WithNativeSeparators(ZORV_PYTHON), code);
}

}  // namespace zorv

#include "platform/system_error.h"

#include <cerrno>
#include <system_error>

namespace zorv {

int LastSystemError() { return errno; }

std::string SystemErrorText(int code) { return std::generic_category().message(code); }

}  // namespace zorv

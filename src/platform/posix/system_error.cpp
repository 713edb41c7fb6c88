#include "platform/system_error.h"

#include <cerrno>
#include <system_error>

namespace zorv {

int LastSystemError() { return errno; }

int SystemCodeOf(TRefusal refusal) {
  switch (refusal) {
    case TRefusal::ForeignLink: return ELOOP;
    case TRefusal::Special: return ENXIO;
    case TRefusal::Folder: return EISDIR;
    default: return EINVAL;
  }
}

std::string SystemErrorText(int code) { return std::generic_category().message(code); }

}  // namespace zorv

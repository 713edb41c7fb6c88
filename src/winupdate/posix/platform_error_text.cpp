#include "winupdate/error_texts.h"

namespace zorv {

std::string detail::PlatformErrorText(int32_t) { return {}; }

}  // namespace zorv

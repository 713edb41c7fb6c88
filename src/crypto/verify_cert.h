// The readings of a "verify_cert" text, tried in this order. Any other text, even "yes", names a CA file.
#pragma once

#include <string_view>

#include "base/text.h"

namespace zorv {

// Certificates are not checked.
inline bool IsFalseText(std::string_view text) { return TextInListIgnoreCase(text, {"0", "false"}); }

// Certificates are checked against the default bundle.
inline bool IsTrueText(std::string_view text) { return TextInListIgnoreCase(text, {"", "1", "true"}); }

}  // namespace zorv

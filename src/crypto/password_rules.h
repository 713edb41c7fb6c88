#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// The first rule that the password breaks, in words for its user; nothing for a good one.
std::optional<std::string> FindPasswordFault(std::string_view password, bool complex);

}  // namespace zorv

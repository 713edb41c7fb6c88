// Error pages as plain text, for messages.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// Leaves out scripts and buttons. A text without "<" stays as it is.
std::string HtmlToText(std::string_view html);

// Knows the German letters, "nbsp", "lt", "gt" and "amp", and drops whatever else lies between "&" and ";".
std::string DecodeHtmlEntities(std::string_view text);

}  // namespace zorv

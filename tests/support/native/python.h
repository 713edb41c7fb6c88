#pragma once

#include <string>
#include <string_view>

namespace zorv {

// The command line that has Python run code without double quotes in it.
std::string PythonCommand(std::string_view code);

}  // namespace zorv

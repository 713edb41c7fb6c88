// Windows' command-line tools for update packages.
#pragma once

#include "winupdate/host.h"

namespace zorv {

inline constexpr int32_t kExitRestartRequired = 3010;

// DISM wants the quotes of "/Name:value" around the value. Raises for an argument that cannot be quoted.
std::string ToolCommandLine(const std::string& program, const TStrings& arguments);
std::string DismPath(IUpdateHost& host);

// From "kb" and the number to the identity of the installed package.
TJsonObject GetKbDismNames(IUpdateHost& host);

}  // namespace zorv

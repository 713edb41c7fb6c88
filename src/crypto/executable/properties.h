#pragma once

#include <string>

#include "base/json.h"

namespace zorv {

// An executable's architecture, version and version strings. Empty for a file that cannot be read, is no
// executable or has no version resource.
TJsonObject GetPeFileProperties(const std::string& path);

}  // namespace zorv

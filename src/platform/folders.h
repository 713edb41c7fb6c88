// Well-known folders, without a trailing separator. They need not exist.
#pragma once

#include <string>

namespace zorv {

// Where the current user's programs keep their settings: the local application data, or XDG_CONFIG_HOME.
std::string UserConfigFolder();

}  // namespace zorv

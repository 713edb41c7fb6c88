#pragma once

#include "python/module.h"

namespace zorv {

// The submodule "openidconnect".
TPythonModule CreateOpenIdConnectModule();

}  // namespace zorv

#pragma once

#include "python/module.h"

namespace zorv {

// The module "pyzorvwua".
TPythonModule CreatePyZorvWuaModule();

}  // namespace zorv

#pragma once

#include "python/module.h"

namespace zorv {

// The submodule "zorvmemcache".
TPythonModule CreateZorvMemcacheModule();

}  // namespace zorv

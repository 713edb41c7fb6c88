#pragma once

#include "python/reference.h"

namespace zorv {

// The submodule "pyldap"; every call gives the same one.
PyRef CreatePyLdapModule();

}  // namespace zorv

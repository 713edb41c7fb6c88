#pragma once

#include <string>

#include "platform/files.h"

namespace zorv {

// Whether only its owner, this account, may use the folder, and the administrators where the access says so:
// read back through the folder itself. On Windows, a protected list that admits the account and the system,
// as the module makes it; on POSIX, where root is admitted anyway, a mode for the owner alone.
bool IsOwnerOnly(const std::string& path, TAccess access = TAccess::OwnerOnly);

}  // namespace zorv

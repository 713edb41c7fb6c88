#pragma once

#include <string>

namespace zorv {

// Whether only its owner, this account, may use the folder: read back through the folder itself. On
// Windows, a protected list that admits the account and the system, as the module makes it.
bool IsOwnerOnly(const std::string& path);

}  // namespace zorv

#include "clients/server/login.h"
#include "platform/account.h"

namespace zorv {

std::string SessionLogin() { return GetCurrentUserLogin(); }

}  // namespace zorv

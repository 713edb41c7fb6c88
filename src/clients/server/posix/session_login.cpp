#include "clients/server/login.h"
#include "net/security_context.h"

namespace zorv {

std::string SessionLogin() { return SessionPrincipal(); }

}  // namespace zorv

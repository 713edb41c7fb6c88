/*
 * On POSIX platforms the system is never said to demand LDAP signing.
 */
#include "directory/ldap/settings.h"

namespace zorv {

bool SystemRequiresLdapSigning() { return false; }

}  // namespace zorv

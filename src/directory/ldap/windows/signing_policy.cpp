/*
 * Reads the machine's LDAP client signing policy from the registry, taking a missing or unreadable
 * value as no demand.
 */
#include "platform/windows/win32.h"

#include "directory/ldap/settings.h"

namespace zorv {

bool SystemRequiresLdapSigning() {
  // Level 1 only negotiates signing, so it does not count.
  constexpr DWORD kRequired = 2;
  DWORD level = 0;
  DWORD size = sizeof level;
  return RegGetValueW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Services\\LDAP",
                      L"LDAPClientIntegrity", RRF_RT_REG_DWORD, nullptr, &level, &size) == ERROR_SUCCESS &&
         level == kRequired;
}

}  // namespace zorv

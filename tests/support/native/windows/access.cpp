/*
 * Reads the access list through a handle to the folder and compares each entry's account with
 * those admitted. One entry of another kind or for another account is enough to refuse.
 */
#include "native/access.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "platform/account.h"
#include "platform/files.h"

namespace zorv {

// Wine makes the list up from the folder's Unix mode, so that the list's protection shows on Windows alone.
bool IsOwnerOnly(const std::string& path, TAccess access) {
  const std::optional<TOpenFolder> folder = TOpenFolder::Open(path);
  ACL* rights = nullptr;
  // Owns the memory that rights points into, so it must live as long as the list is read.
  TLocalMemory<void> descriptor;
  if (!folder ||
      GetSecurityInfo(reinterpret_cast<HANDLE>(folder->Handle()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                      nullptr, nullptr, &rights, nullptr, descriptor.Receive()) != ERROR_SUCCESS ||
      !rights || rights->AceCount == 0) {
    return false;
  }
  // S-1-5-18 is the local system account, and S-1-5-32-544 below is the administrators group.
  std::vector<std::string> admitted = {GetCurrentUserSid(), "S-1-5-18"};
  if (access == TAccess::OwnerAndAdministrators) admitted.push_back("S-1-5-32-544");
  void* entry = nullptr;
  for (DWORD index = 0; index < rights->AceCount && GetAce(rights, index, &entry); ++index) {
    auto& grant = *static_cast<ACCESS_ALLOWED_ACE*>(entry);
    TLocalMemory<wchar_t> sid;
    // The type is checked first, since SidStart has its meaning only in an entry of this layout.
    if (grant.Header.AceType != ACCESS_ALLOWED_ACE_TYPE ||
        !ConvertSidToStringSidW(&grant.SidStart, sid.Receive()) ||
        std::ranges::find(admitted, FromWide(sid.Get())) == admitted.end()) {
      return false;
    }
  }
  return true;
}

}  // namespace zorv

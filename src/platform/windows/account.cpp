#include "platform/account.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include "base/text.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr std::string_view kCreatorOwner = "S-1-3-0";
constexpr std::string_view kOwnerRights = "S-1-3-4";

constexpr DWORD kWritingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE |
                                 WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

std::string SidToText(PSID sid) {
  TLocalMemory<wchar_t> text;
  return ConvertSidToStringSidW(sid, text.Receive()) ? FromWide(text.Get()) : "";
}

std::string LocaleText(LCTYPE kind) {
  wchar_t text[16];
  return GetLocaleInfoW(LOCALE_USER_DEFAULT, kind, text, std::size(text)) ? FromWide(text) : "";
}

}  // namespace

std::string GetCurrentUserSid() {
  THandle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Receive()) &&
      (GetLastError() != ERROR_NO_TOKEN ||
       !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))) {
    return {};
  }
  alignas(TOKEN_USER) char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  if (!GetTokenInformation(token.Get(), TokenUser, user, sizeof user, &size)) return {};
  return SidToText(reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
}

bool IsLocalSystemAccount() { return GetCurrentUserSid() == kLocalSystemSid; }

std::string GetCurrentUserName() {
  wchar_t name[257];
  DWORD size = std::size(name);
  return GetUserNameW(name, &size) ? FromWide(name) : "";
}

std::string GetCurrentUserLogin() { return LoginFromEnvironment(); }

std::string UserLanguageId() {
  return LocaleText(LOCALE_SISO639LANGNAME) + "_" + LocaleText(LOCALE_SISO3166CTRYNAME);
}

// The kind and the security come from one handle, so that the name cannot become a junction in between.
bool IsPrivateFolder(const std::string& path) {
  const std::optional<TOpenFolder> folder = TOpenFolder::Open(path);
  if (!folder) return false;
  PSID owner = nullptr;
  ACL* rights = nullptr;
  TLocalMemory<void> descriptor;
  if (GetSecurityInfo(reinterpret_cast<HANDLE>(folder->Handle()), SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &rights,
                      nullptr, descriptor.Receive()) != ERROR_SUCCESS ||
      !rights) {
    return false;
  }
  // What an administrator creates belongs to the group.
  const std::string user = GetCurrentUserSid();
  const auto is_trusted = [&](PSID sid) {
    return TextInList(SidToText(sid),
                      {user, kLocalSystemSid, kAdministratorsSid, kCreatorOwner, kOwnerRights});
  };
  void* entry = nullptr;
  for (DWORD index = 0; index < rights->AceCount && GetAce(rights, index, &entry); ++index) {
    auto& grant = *static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (grant.Header.AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (grant.Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    if ((grant.Mask & kWritingRights) && !is_trusted(&grant.SidStart)) return false;
  }
  return is_trusted(owner);
}

}  // namespace zorv

// The account that the process runs as.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

// The SIDs of the local system account and of the administrators' group.
inline constexpr std::string_view kLocalSystemSid = "S-1-5-18";
inline constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";

// How a POSIX account's user id is written where SIDs are: "S-1-22-1-<uid>".
std::string PosixAccountSid(unsigned uid);

// That of the thread's token, else of the process; PosixAccountSid on Linux. Empty on failure.
std::string GetCurrentUserSid();

// On Linux, root.
bool IsLocalSystemAccount();

// The bare name; empty when the system gives none.
std::string GetCurrentUserName();

// "user@dns.domain", "user@." for a local account, or else the bare name.
std::string GetCurrentUserLogin();
// The same from the variables that Windows sets at logon.
std::string LoginFromEnvironment();

// As in "fr_FR", and its first part.
std::string UserLanguageId();
std::string UserLanguage();

// Whether the path is a folder, not a link to one, that belongs to this account and that no other
// unprivileged account can write to.
bool IsPrivateFolder(const std::string& path);

}  // namespace zorv

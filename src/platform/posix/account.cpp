#include "platform/account.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/host.h"
#include "platform/posix/user_entry.h"

namespace zorv {

std::string GetCurrentUserSid() { return PosixAccountSid(geteuid()); }

bool IsLocalSystemAccount() { return geteuid() == 0; }

std::string GetCurrentUserName() {
  const std::optional<TUserEntry> entry = EffectiveUserEntry();
  return entry ? entry->name : "";
}

std::string GetCurrentUserLogin() {
  const std::string name = GetCurrentUserName();
  return (name.empty() ? std::to_string(geteuid()) : name) + "@.";
}

std::string UserLanguageId() {
  std::string locale = GetEnvironment("LC_ALL").value_or("");
  if (locale.empty()) locale = GetEnvironment("LANG").value_or("");
  locale = locale.substr(0, locale.find_first_of(".@"));
  return TextInList(locale, {"", "C", "POSIX"}) ? "en_US" : locale;
}

bool IsPrivateFolder(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace zorv

#include "platform/account.h"

#include "base/format.h"
#include "base/text.h"
#include "platform/host.h"

namespace zorv {

std::string PosixAccountSid(unsigned uid) { return Format("S-1-22-1-%", uid); }

std::string LoginFromEnvironment() {
  const auto variable = [](const char* name) { return GetEnvironment(name).value_or(""); };
  const std::string user = variable("USERNAME");
  if (const std::string domain = variable("USERDNSDOMAIN"); !domain.empty())
    return user + "@" + ToLower(domain);
  std::string server = variable("LOGONSERVER");
  server.erase(0, server.find_first_not_of('\\'));
  return SameText(server, variable("COMPUTERNAME")) ? user + "@." : user;
}

std::string UserLanguage() { return std::string(SplitOnce(UserLanguageId(), "_").first); }

}  // namespace zorv

#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/data_protection.h"
#include "download/http/http_context.h"

namespace zorv {

// What the connections to management servers share: cookies, secrets and logins. Threads can share one.
class TZorvServerSession : public IZorvSession {
 public:
  TZorvCookieManager& GetCookieManager() override { return cookies_; }
  void Clear() override;
  // The user that was set last, by whichever connection.
  std::string GetUser() override;
  void SetUser(std::string_view user) override;
  std::optional<TSecret> GetPassword(std::string_view key) override;
  void SetPassword(std::string_view key, const TSecret& password) override;
  void RemovePassword(std::string_view key) override;
  // The user, the cookies and the number of secrets.
  std::string AsJson() override;

  // A login outlives the connection that made it, so that another can end it.
  void RecordLogin(const std::string& server_url, const std::string& user);
  // Gives the user of the last login there, and forgets it.
  std::optional<std::string> TakeLogin(const std::string& server_url);

 private:
  std::mutex lock_;
  TZorvCookieManager cookies_;  // has its own lock
  std::map<std::string, TProtectedSecret, std::less<>> passwords_;
  std::map<std::string, std::string> logins_;
  std::string user_;
};

}  // namespace zorv

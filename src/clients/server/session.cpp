#include "clients/server/session.h"

#include "base/format.h"
#include "base/json_text.h"

namespace zorv {

void TZorvServerSession::Clear() {
  const std::lock_guard lock(lock_);
  cookies_.Clear();
  passwords_.clear();
  logins_.clear();
  user_.clear();
}

std::string TZorvServerSession::GetUser() {
  const std::lock_guard lock(lock_);
  return user_;
}

void TZorvServerSession::SetUser(std::string_view user) {
  const std::lock_guard lock(lock_);
  user_ = user;
}

std::optional<TSecret> TZorvServerSession::GetPassword(std::string_view key) {
  const std::lock_guard lock(lock_);
  const auto entry = passwords_.find(key);
  if (key.empty() || entry == passwords_.end()) return std::nullopt;
  return entry->second.Reveal();
}

void TZorvServerSession::SetPassword(std::string_view key, const TSecret& password) {
  const std::lock_guard lock(lock_);
  passwords_.insert_or_assign(std::string(key), TProtectedSecret(password));
}

void TZorvServerSession::RemovePassword(std::string_view key) {
  const std::lock_guard lock(lock_);
  passwords_.erase(std::string(key));
}

std::string TZorvServerSession::AsJson() {
  const std::lock_guard lock(lock_);
  return Format(R"({"SessionUser":%,"CookieManager":%,"PasswordsCount":%})", JsonToText(user_),
                cookies_.ToDoc(), passwords_.size());
}

void TZorvServerSession::RecordLogin(const std::string& server_url, const std::string& user) {
  const std::lock_guard lock(lock_);
  logins_[server_url] = user;
}

std::optional<std::string> TZorvServerSession::TakeLogin(const std::string& server_url) {
  const std::lock_guard lock(lock_);
  const auto login = logins_.extract(server_url);
  return login ? std::optional(login.mapped()) : std::nullopt;
}

}  // namespace zorv

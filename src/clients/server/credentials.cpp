#include "base/format.h"
#include "clients/server/server.h"
#include "net/url_names.h"

namespace zorv {

void TZorvServer::SetSession(std::shared_ptr<TZorvServerSession> session) {
  if (session == session_) return;
  session_ = session ? std::move(session) : std::make_shared<TZorvServerSession>();
  user_ = session_->GetUser();
  client_stale_ = true;
}

void TZorvServer::SetSessionUser(const std::string& user) {
  session_->SetUser(user);
  if (std::exchange(user_, std::string(user)) != user_) client_stale_ = true;
}

std::string TZorvServer::GetTokenKey(std::string_view user) const {
  return Format("token_%_%", HexDigest(THashKind::Sha256, settings_.url), user);
}

TSecret TZorvServer::GetSessionToken() {
  return user_.empty() ? TSecret() : session_->GetPassword(GetTokenKey(user_)).value_or(TSecret());
}

void TZorvServer::SetToken(const TSecret& token) {
  if (user_.empty()) return;
  if (token.Empty()) return session_->RemovePassword(GetTokenKey(user_));
  session_->SetPassword(GetTokenKey(user_), token);
}

void TZorvServer::UseToken(const TSecret& token) {
  if (user_.empty()) anonymous_token_ = token;
  SetToken(token);
}

void TZorvServer::UseCookies(std::string_view header_lines) {
  session_->GetCookieManager().MergeCookies(settings_.url, header_lines);
  own_cookies_.MergeCookies(settings_.url, header_lines);
}

TSecret TZorvServer::GetSessionUserPassword() const {
  std::optional<TSecret> password = session_->GetPassword(PasswordKey(user_));
  if (!password) throw EZorvException("No password available yet");
  return std::move(*password);
}

void TZorvServer::SetSessionUserPassword(const TSecret& password) {
  session_->SetPassword(PasswordKey(user_), password);
}

std::string TZorvServer::PasswordKey(std::string_view user) const {
  return Format("%@%", user, GetUrlHost(settings_.url));
}

TTempCertificate TZorvServer::TempCertificate(const std::string& user) const {
  return {*session_, client_app_name_, settings_.url, user};
}

void TZorvServer::ForgetCredentials(const std::string& user) {
  session_->RemovePassword(PasswordKey(user));
  session_->RemovePassword(GetTokenKey(user));
  TempCertificate(user).Remove();
}

}  // namespace zorv

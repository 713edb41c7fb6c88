#include "base/json_text.h"
#include "base/owners.h"
#include "base/unicode.h"
#include "clients/openid/openid_client.h"
#include "clients/server/json_requests.h"
#include "common/log.h"
#include "download/http/html_text.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr size_t kMaxErrorLength = 200;

struct TPasswordAndOtp {
  TSecret password;
  TSecret otp_code;
};

TPasswordAndOtp SplitPasswordOtp(const TSecret& typed) {
  constexpr size_t kCodeSize = 6;
  const std::string_view text = typed.Reveal();
  if (text.size() < kCodeSize + 2) return {typed};
  const size_t brace = text.size() - kCodeSize - 2;
  if (text[brace] != '{' || text.back() != '}') return {typed};
  return {TSecret(text.substr(0, brace)), TSecret(text.substr(brace + 1, kCodeSize))};
}

TZorvLoginMethod ChooseMethod(const std::string& user, bool has_password) {
  const bool in_domain = StrSplit(user, "@").size() >= 2;
  if (has_password) return in_domain ? zlmKerberos : zlmPassword;
  return in_domain && SameText(user, SessionLogin()) ? zlmSessionKerberos : zlmOAuth2;
}

bool IsValidCertificateFile(const std::string& path) {
  try {
    return !path.empty() && TX509Certificate::FromFile(path).IsValidNow();
  } catch (const EError&) {
    return false;
  }
}

TLoginResult Refusal(const THttpResponse& response) {
  return {.error = std::string(FirstCodePoints(HtmlToText(response.content), kMaxErrorLength))};
}

// Adds the cookies of a login's answer to the jar, and gives the jar as that login sees it.
TJson StoreCookies(TZorvCookieManager& jar, const THttpResponse& response) {
  TZorvCookieManager own;
  own.MergeCookies(response);
  jar.MergeCookies(response);
  TJson cookies = TryParseJson(jar.ToDoc()).value_or(TJson());
  const TJson own_cookies = TryParseJson(own.ToDoc()).value_or(TJson());
  for (const auto& [name, fields] : own_cookies.Members()) cookies.Set(name, fields);
  return cookies;
}

}  // namespace

// One attempt. It speaks through a copy of the connection, so that a handler of a 401 can log in.
class TZorvServer::TLogin {
 public:
  TLogin(TZorvServer& server, const TLoginOptions& options)
      : server_(server),
        options_(options),
        typed_(options.otp_code.Empty() ? SplitPasswordOtp(options.password)
                                        : TPasswordAndOtp{options.password, options.otp_code}),
        method_(options.method == zlmAuto ? ChooseMethod(server.user_, !typed_.password.Empty())
                                          : options.method),
        requested_(server.TempCertificate(server.user_)) {
    copy_.Assign(server);
    if (const std::string& path = options.client_certificate_path; !path.empty()) {
      copy_.SetClientCertificate(path, Format("%.pem", WithoutExtension(path)));
    }
  }

  TLoginResult Run() {
    request_.Set("user", server_.user_);
    if (!typed_.otp_code.Empty()) request_.Set("otp_code", typed_.otp_code.Reveal());
    request_.Set("get_token", options_.get_token);
    if (NeedsCertificate()) request_.Set("client_csr", requested_.MakeTempClientCsr());

    switch (method_) {
      case zlmPassword: return PostSigned(&typed_.password);
      case zlmSessionKerberos: return PostSigned(nullptr);
      case zlmKerberos: return ByKerberos();
      case zlmOAuth2: return ByOpenId();
      case zlmToken:
        if (!typed_.password.Empty()) server_.SetToken(typed_.password);
        return Post();
      default: return Post();
    }
  }

  // Whatever it said: a refusal is an answer too.
  bool ServerAnswered() const { return copy_.answered_; }

 private:
  bool NeedsCertificate() const {
    if (options_.method == zlmOAuth2 || options_.method == zlmX509 || server_.user_.empty()) return false;
    const std::string path = copy_.GetClientCertificatePath();
    return !IsValidCertificateFile(path) ||
           (path == requested_.CertificatePath() && !server_.session_->HasPassword(path));
  }

  TLoginResult ByKerberos() {
    if (typed_.password.Empty()) return PostSigned(nullptr);
    const TScopeExit forget(
        [this, key = server_.PasswordKey(server_.user_)] { server_.session_->RemovePassword(key); });
    server_.SetSessionUserPassword(typed_.password);
    return PostSigned(&typed_.password);
  }

  TLoginResult ByOpenId() {
    TOpenIdConnectClient openid;
    openid.settings.LoadFromFile(server_.ini_file_name_);
    const THttpResponse response = copy_.HttpRequest({"api/v3/oauth2_params"});
    const TJson parameters = ContentAsJson(response);
    if (!SaysSuccess(parameters)) return Refusal(response);
    openid.settings.LoadFromJson(parameters["result"].Members());
    const std::optional<TSecret> code = openid.GetAccessCode();
    if (!code) return {.error = "Unable to get OIDC access code from authorization server"};
    request_.Set("user", "zorv_oidc_auth");
    return PostSigned(&*code);
  }

  TLoginResult PostSigned(const TSecret* password) {
    if (password) request_.Set("password", password->Reveal());
    const TScopeExit wipe([&] {
      if (TJson* member = request_.Find("password")) Wipe(*member->If<std::string>());
    });
    if (options_.signer_provider) options_.signer_provider().SignDocument(request_);
    return Post();
  }

  TLoginResult Post() {
    TServerRequest request{.action = "api/v3/login",
                           .method = "POST",
                           .content = JsonToText(request_),
                           .use_negotiate = method_ == zlmKerberos || method_ == zlmSessionKerberos};
    const TScopeExit wipe([&] { Wipe(request.content); });
    const THttpResponse response = copy_.HttpRequest(request);
    TJson answer = ContentAsJson(response);
    if (!SaysSuccess(answer)) return Refusal(response);

    TJson cookies = StoreCookies(server_.session_->GetCookieManager(), response);
    Remember(answer["result"]);
    try {
      KeepCertificate(answer["result"]["client_certificate"].AsText());
    } catch (const EError& error) {
      DefaultLog().Log(sllDebug, "No client certificate after the login: %", error.what());
    }
    return {.success = true, .answer = std::move(answer), .cookies = std::move(cookies)};
  }

  void Remember(const TJson& result) {
    const std::lock_guard lock(server_.request_lock_);
    const TJson& identity = result["auth_result"];
    if (const std::string user = identity["user"].AsText(); !user.empty()) {
      server_.SetSessionUser(user);
      copy_.SetSessionUser(user);
    }
    if (const TSecret token(result["token"].AsText()); !token.Empty()) server_.UseToken(token);
    server_.session_->RecordLogin(server_.settings_.url, server_.user_);
    server_.login_ = {.method = method_,
                      .auth_method = identity["auth_method"].AsText(),
                      .otp_validated = identity["auth_otp_validated"].AsBoolean().value_or(false),
                      .edition = result["edition"].AsText()};
    for (const TJson& role : identity["roles"].Items()) server_.login_.roles.push_back(role.AsText());
    server_.server_uuid_ = result["server_uuid"].AsText();
    server_.user_acls_ = TryParseJson(result["user_acls"].AsText()).value_or(TJson());
    server_.client_stale_ = true;
  }

  void KeepCertificate(std::string_view issued) {
    const TTempCertificate kept = server_.TempCertificate(server_.user_);
    if (request_.Has("client_csr")) {
      if (!issued.empty()) {
        kept.TakeKeyOf(requested_);
        return kept.StoreCertificate(issued);
      }
      requested_.Remove();
    }
    if (!server_.GetClientCertificatePath().empty()) return;
    if (const std::string given = copy_.GetClientCertificatePath(); !given.empty()) {
      return server_.SetClientCertificate(given, copy_.GetClientPrivateKeyPath());
    }
    const TJson answer = ContentAsJson(
        copy_.HttpRequest({.action = "api/v3/get_temp_client_cert",
                           .method = "POST",
                           .content = JsonToText(TJsonObject{{"client_csr", kept.MakeTempClientCsr()}})}));
    const std::string pem = answer["result"]["client_certificate"].AsText();
    if (!SaysSuccess(answer) || pem.empty()) return kept.Remove();
    kept.StoreCertificate(pem);
  }

  TZorvServer& server_;
  const TLoginOptions& options_;
  const TPasswordAndOtp typed_;
  const TZorvLoginMethod method_;
  const TTempCertificate requested_;  // under the name that the user typed
  TZorvServer copy_;
  TJsonObject request_;
};

TLoginResult TZorvServer::Login(const TLoginOptions& options) {
  if (in_login_.exchange(true)) return {};
  const TScopeExit leave([&] { in_login_ = false; });
  const TLogScope scope(DefaultLog(), "Login server:% user:% ", MaskUrlPassword(settings_.url), user_);
  std::unique_lock lock(request_lock_);
  login_.auth_method.clear();
  global_config_ = {};
  lock.unlock();
  TLogin login(*this, options);
  TLoginResult result = login.Run();
  lock.lock();
  reachable_ = result.success || login.ServerAnswered();
  return result;
}

void TZorvServer::Logout() {
  const std::lock_guard lock(request_lock_);
  std::optional<std::string> logged_in = session_->TakeLogin(settings_.url);
  if (!login_.auth_method.empty() && !user_.empty() && logged_in != user_) {
    // Somebody else's later login is not this connection's to end.
    if (logged_in) session_->RecordLogin(settings_.url, *logged_in);
    logged_in = user_;
  }
  if (logged_in) EndServerSession(*logged_in);
  ForgetCredentials(user_);
  session_->GetCookieManager().DeleteForServer(settings_.url);
  own_cookies_.Clear();
  anonymous_token_ = {};

  server_uuid_.clear();
  login_.edition.clear();
  login_.auth_method.clear();
  user_acls_ = {};
  global_config_ = {};
  client_stale_ = true;
}

void TZorvServer::EndServerSession(const std::string& user) {
  const TScopeExit restore([this, own = user_] { user_ = own; });
  if (std::exchange(user_, std::string(user)) != user) client_stale_ = true;
  JsonGetDV(*this, {"api/v3/logout"});
  ForgetCredentials(user);
}

}  // namespace zorv

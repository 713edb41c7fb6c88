// A connection to the management server. What is built on its requests is in the headers beside this one:
// json_requests, background_request, uploads, remote_packages and host_actions.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "clients/exchange.h"
#include "clients/server/login.h"
#include "clients/server/server_settings.h"
#include "clients/server/session.h"
#include "clients/server/temp_certificate.h"
#include "net/query.h"

namespace zorv {

class TZorvRepo;
class TZorvServer;

struct TServerRequest {
  std::string action;  // the path below the server's URL, sent as it is
  TQuery query;
  std::string method = "GET";
  std::string content_type = kJsonContentType;
  std::string content;
  IHttpBody* body = nullptr;   // in place of the content
  std::string headers;         // more lines; the session alone decides on cookies
  bool use_negotiate = false;  // answers a 401 with Kerberos, and not with the stored password
  bool raise_on_error = false;
};

struct TServerDownload {
  std::string action;
  TQuery query;
  std::string folder;  // empty: the product's temporary one, until the interpreter ends
  std::string hash;    // MD5, SHA-1 or SHA-256; with one, a partial download is resumed
  std::string name;    // empty: as the server says
};

struct TZorvServerEvents {
  TOnHttpAuthorize on_authorization;  // answers a 401 in place of the stored password
  TOnNetTlsGetPassword on_private_key_password = DefaultOnPrivateKeyPassword();
  TOnBadPrivateKeyPassword on_bad_private_key_password = DefaultOnBadPrivateKeyPassword();
  std::function<void(IZorvHttpContext&)> on_context_event;  // the owner's; a connection never calls it
  std::function<void(TZorvServer&, const TJson& old_acls, const TJson& new_acls)> on_acls_changed;
};

// Gives the first rule that a password breaks.
using TPasswordValidator = std::function<std::optional<std::string>(std::string_view password)>;

// Threads can share one for requests, which take turns. Settings, events and the user are set beforehand.
class TZorvServer : public IZorvHttpContext {
 public:
  explicit TZorvServer(std::string client_app_name = {}, TOnHttpLog on_http_log = {})
      : client_app_name_(std::move(client_app_name)), on_http_log_(std::move(on_http_log)) {}
  ~TZorvServer() override;

  // Settings (server.cpp). An empty section is "global", and to SaveToIni first the one that was loaded.
  const TZorvServerSettings& Settings() const { return settings_; }
  void SetSettings(TZorvServerSettings settings);
  void SetZorvServerURL(std::string_view url);
  void SetClientCertificate(std::string certificate_path, std::string key_path);
  void LoadFromIni(const std::string& path, std::string_view section = {}, bool reset_first = false);
  void SaveToIni(const std::string& path = {}, std::string_view section = {}) const;
  void LoadFromJson(const TJson& document, std::string_view section = {}, bool reset_first = false);
  TJson SaveToJson() const;
  // Takes over the settings, the events, the user and the session, but no login.
  void Assign(const TZorvServer& source);
  const std::string& GetIniFileName() const { return ini_file_name_; }
  const std::string& GetIniSection() const { return ini_section_; }
  const std::string& GetClientAppName() const { return client_app_name_; }
  std::string GetServerName() const;
  // The configured file, else the temporary one; empty when that does not exist.
  std::string GetClientCertificatePath() const;
  std::string GetClientPrivateKeyPath() const;

  THttpSettings GetHttpSettings() override;
  void SetHttpSettings(const THttpSettings& settings) override;
  std::string GetBaseURL() override { return settings_.url; }

  // Credentials (credentials.cpp). The connection keeps its user, whoever becomes the session's meanwhile.
  const std::shared_ptr<TZorvServerSession>& GetSession() const { return session_; }
  // Also takes the session's present user.
  void SetSession(std::shared_ptr<TZorvServerSession> session);
  const std::string& GetSessionUser() const { return user_; }
  void SetSessionUser(const std::string& user);
  std::string GetTokenKey(std::string_view user) const;
  // The user's token. Without a user there is none, and none is stored.
  TSecret GetSessionToken() override;
  void SetToken(const TSecret& token) override;
  // As SetToken, but without a user the token serves this connection alone.
  void UseToken(const TSecret& token);
  // Stores "Set-Cookie" lines in the session. This connection keeps to them when others replace them there.
  void UseCookies(std::string_view header_lines);
  // The password with which a 401 is answered. The getter raises when there is none.
  TSecret GetSessionUserPassword() const;
  void SetSessionUserPassword(const TSecret& password);

  // Requests (requests.cpp, download.cpp).
  std::string BuildRequestURL(std::string_view action, const TQuery& query = {}) const;
  THttpHeaders BuildRequestHeaders(std::string_view address, std::string_view lines = {});
  // GET, POST or DELETE. A server that cannot be reached gives status 400; an exchange that breaks down, and
  // a request from inside another, 666.
  THttpResponse HttpRequest(const TServerRequest& request);
  // POST or PUT, without Negotiate and without a second try. A server that cannot be reached raises.
  THttpResponse HttpRequestMultipart(const TServerRequest& request);
  // Gives the path of the file.
  std::string ServerWget(const TServerDownload& download);

  // What the server says of itself (server_info.cpp). Its failures, and the network's, raise nothing here.
  TJson Ping(std::chrono::milliseconds timeout = {}, bool with_version = false);
  std::string GetServerUUID();
  // Whether the server answered the latest ping with its uuid, or the latest login, even with a refusal. It
  // pings at most every five seconds.
  bool IsServerReachable();
  TJsonObject GetGlobalConfig();
  TPasswordValidator GetPasswordValidator();

  // Login (login.cpp).
  TLoginResult Login(const TLoginOptions& options);
  void Logout();
  const TLoginState& LoginState() const { return login_; }

  // Access rights (access_rights.cpp). What cannot be fetched is an empty object.
  TJsonObject GetUserAclsDV();
  TJsonObject GetUserAclsDV(std::string_view user);
  TJson GetAcls();
  bool ReloadUserAcls();
  bool HasRight(std::string_view scope, std::string_view right);
  bool HasAnyRight(const TStrings& scopes, const TStrings& rights);
  bool CanEditPackageSection(std::string_view section, std::string_view package);

  // The server's own repository, under this connection's session and certificate.
  std::shared_ptr<TZorvRepo> GetRepo();

  TZorvServerEvents events;

 private:
  class TLogin;

  std::string GetPrivateTempDir();
  std::string PasswordKey(std::string_view user) const;
  TTempCertificate TempCertificate(const std::string& user) const;
  void ForgetCredentials(const std::string& user);
  void EndServerSession(const std::string& user);

  // The kept HTTP connection (connection.cpp). Callers hold the request lock.
  THttpClientSocket& GetHttpClient(std::string_view purpose, bool compress);
  void OpenHttpClient(bool compress);
  bool OnHttpClientAuthorize(THttpClientSocket& client, THttpRequest& request, THttpResponse& response);
  bool OnHttpClientNegotiate(THttpClientSocket& client, THttpRequest& request, THttpResponse& response);
  TSecret OnHttpClientPrivateKeyPassword(const TNetTlsContext& tls) const;

  void RequireServerUrl() const;
  THttpResponse Send(THttpClientSocket& client, const TServerRequest& request);

  std::string client_app_name_;
  TOnHttpLog on_http_log_;
  TZorvServerSettings settings_;
  std::string ini_file_name_;
  std::string ini_section_;
  std::string temp_dir_;
  std::shared_ptr<TZorvRepo> repo_;

  std::shared_ptr<TZorvServerSession> session_ = std::make_shared<TZorvServerSession>();
  std::string user_;
  TSecret anonymous_token_;
  TZorvCookieManager own_cookies_;

  std::atomic<bool> in_login_ = false;
  std::atomic<bool> client_stale_ = true;

  std::recursive_mutex request_lock_;  // for all that follows
  THttpClientSocket client_;
  bool in_request_ = false;
  bool in_authorize_ = false;
  bool answered_ = false;  // by the server, to the last request; whatever the status
  TLoginState login_;
  TJson user_acls_;
  std::string server_uuid_;
  TJsonObject global_config_;
  TPasswordValidator password_validator_;
  bool reachable_ = false;
  std::optional<std::chrono::steady_clock::time_point> pinged_at_;
};

}  // namespace zorv

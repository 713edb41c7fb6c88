// The product's HTTP settings, and how they become a client's options.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "download/http/cookies.h"
#include "net/http_client.h"

namespace zorv {

// What outlives the connections to a management server. Threads can share one.
class IZorvSession {
 public:
  virtual ~IZorvSession() = default;

  virtual TZorvCookieManager& GetCookieManager() = 0;
  // Forgets the cookies, the passwords and the user.
  virtual void Clear() = 0;
  virtual std::string GetUser() = 0;
  virtual void SetUser(std::string_view user) = 0;
  // Nothing for an empty key, and for one without a value.
  virtual std::optional<TSecret> GetPassword(std::string_view key) = 0;
  virtual void SetPassword(std::string_view key, const TSecret& password) = 0;
  virtual void RemovePassword(std::string_view key) = 0;

  bool HasPassword(std::string_view key) { return GetPassword(key).has_value(); }
  virtual std::string AsJson() { return GetCookieManager().ToDoc(); }
};

using TOnBadPrivateKeyPassword = std::function<void(const std::string& certificate_path)>;
// Called when a proxy refuses; it may give the proxy a user and a password for one more try.
using TOnProxyAuthorization = std::function<void(TUri& proxy)>;

struct THttpSettings {
  std::string proxy;       // one that does not parse means a direct connection
  std::string user_agent;  // empty: ExeUserAgent()
  // A true text checks against the system's authorities, a false one checks nothing; else it is a CA file.
  std::string server_ca_bundle;
  std::shared_ptr<IZorvSession> session;
  std::string client_certificate_path;  // used only together with its key
  std::string client_private_key_path;
  TSecret private_key_password;
  std::chrono::milliseconds timeout{0};  // below 1: the client's default
  std::string spn_domain;

  TOnHttpAuthorize on_authorization;
  TOnNetTlsGetPassword on_private_key_password;          // none: the process-wide one
  TOnBadPrivateKeyPassword on_bad_private_key_password;  // likewise
  TOnProxyAuthorization on_proxy_authorization;          // for ZorvWget_Try
};

// What a repository and a connection to the management server have in common.
class IZorvHttpContext {
 public:
  virtual ~IZorvHttpContext() = default;

  // As they apply to a request made now.
  virtual THttpSettings GetHttpSettings() = 0;
  virtual void SetHttpSettings(const THttpSettings& settings) = 0;
  virtual std::string GetBaseURL() = 0;
  // The token that the session holds for its current user.
  virtual TSecret GetSessionToken() = 0;
  // The bearer token of later requests.
  virtual void SetToken(const TSecret& token) = 0;
};

// The process-wide handlers, for settings that have none of their own. Any thread may call them.
void SetDefaultOnPrivateKeyPassword(TOnNetTlsGetPassword handler);
void SetDefaultOnBadPrivateKeyPassword(TOnBadPrivateKeyPassword handler);
TOnNetTlsGetPassword DefaultOnPrivateKeyPassword();
TOnBadPrivateKeyPassword DefaultOnBadPrivateKeyPassword();

// Nothing for a URL that is not https. With the system's authorities, it may have to visit the server.
std::optional<TNetTlsContext> InitHttpTlsContext(std::string_view url, const THttpSettings& settings,
                                                 TOnNetTlsPeerValidate on_peer_validate = {});

// All that the settings say of a client of that server, and Basic authorization for the URL's own user.
THttpClientOptions HttpClientOptionsFor(const TUri& server, const THttpSettings& settings);

// The session's cookies for the URL.
THttpHeaders SessionCookies(const THttpSettings& settings, std::string_view url);
void AddAcceptLanguage(THttpHeaders& headers);

// Raises "<url> is not a valid URL".
TUri ParseUrl(std::string_view url);
inline std::optional<TUri> ParseProxyUri(std::string_view proxy) { return TUri::Parse(proxy); }
std::string UrlWithTrailingSlash(std::string_view url);

// The host program's name, "/", its version and a letter for the operating system.
std::string ExeUserAgent();

}  // namespace zorv

#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "clients/openid/openid_settings.h"
#include "net/http_message.h"

namespace zorv {

// OpenID Connect's authorisation-code flow, with the user's browser redirected to a port of this machine.
class TOpenIdConnectClient {
 public:
  // The provider's discovery document. After a failure it is empty, and is asked for again.
  TJsonObject GetOidcConfig();
  // As settings.Get, but an endpoint that is not set is discovered.
  TJson GetSetting(std::string_view name);
  const std::string& LastError() const { return last_error_; }

  // Sends the browser to the provider, and waits as ListenForCode does.
  std::optional<TSecret> GetAccessCode();
  // Nothing after the time-out, and for a redirect without a code or with another state than the last one
  // sent. Raises ESocketError when the port cannot be had.
  std::optional<TSecret> ListenForCode();

  // These give the provider's JSON, whatever its status, or else null. Without a code or a token they use the
  // last exchange's token, or run the browser flow.
  TJson ExchangeCodeForToken(const TSecret& code);
  TJson UserInfo(const TSecret& access_token) { return AskWithToken("userinfo_endpoint", access_token); }
  TJson Introspect(const TSecret& access_token) {
    return AskWithToken("introspection_endpoint", access_token);
  }

  TOpenIdSettings settings;

 private:
  void Discover();
  // Takes the redirect URI's port, then has the browser sent off, and waits for it there.
  std::optional<TSecret> AwaitRedirect(const std::function<void()>& send_browser) const;
  THttpResponse OidcRequest(std::string_view url, THttpRequest request, const TSecret& token = {}) const;
  TJson AskEndpoint(std::string_view endpoint, THttpRequest request, const TSecret& token = {});
  TJson AskWithToken(std::string_view endpoint, const TSecret& access_token);

  std::recursive_mutex discovery_lock_;
  TJsonObject discovered_;
  std::string last_error_;
  std::string state_;
  TSecret access_token_;
};

}  // namespace zorv

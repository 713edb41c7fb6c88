#include "clients/openid/openid_client.h"

#include "base/json_text.h"
#include "clients/exchange.h"
#include "common/log.h"
#include "crypto/ca_bundle.h"
#include "crypto/random.h"
#include "crypto/verify_cert.h"
#include "download/http/http_context.h"
#include "net/query.h"
#include "net/tcp_listener.h"
#include "platform/launcher.h"

namespace zorv {
namespace {

constexpr size_t kStateLength = 20;
constexpr char kDiscoveryFailure[] =
    "Unable to discover OpenID configuration through .well-known/openid-configuration: %";

THttpRequest JsonGetRequest() { return {.headers = {{"Content-Type", kJsonContentType}}}; }

// The system's open-URL service would also run a file, and takes a name without a scheme for one.
bool IsWebUrl(std::string_view url) {
  return (StartsWithIgnoreCase(url, "http://") || StartsWithIgnoreCase(url, "https://")) &&
         TUri::Parse(url) &&
         std::ranges::none_of(url, [](char c) { return IsBlankOrControl(c) || c == '"'; });
}

std::string PageAnswer(std::string_view page) {
  return Format(
      "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Length: %\r\nConnection: "
      "close\r\n\r\n%",
      page.size(), page);
}

// Of "GET /callback?code=1 HTTP/1.1" and the lines after it.
TQuery QueryOfRequest(std::string_view head) {
  const std::string_view target = SplitOnce(SplitOnce(head, " ").second, " ").first;
  return TQuery(SplitOnce(target, "?").second);
}

}  // namespace

TJsonObject TOpenIdConnectClient::GetOidcConfig() {
  const std::lock_guard lock(discovery_lock_);
  try {
    if (discovered_.empty()) Discover();
  } catch (const EError& error) {
    last_error_ = Format(kDiscoveryFailure, error.what());
    DefaultLog().Log(sllWarning, "%", last_error_);
  }
  return discovered_;
}

void TOpenIdConnectClient::Discover() {
  DefaultLog().Log(sllDebug, "Get oidc config from issuer %/.well-known/openid-configuration endpoint",
                   MaskUrlPassword(settings.issuer));
  if (settings.issuer.empty()) throw EError("Issuer URL is not defined");
  const THttpResponse answer = OidcRequest(
      UrlWithTrailingSlash(settings.issuer) + ".well-known/openid-configuration", JsonGetRequest());
  if (answer.status == 200) {
    discovered_ = TryParseJson(answer.content).value_or(TJson()).Members();
  } else {
    DefaultLog().Log(sllWarning, kDiscoveryFailure, Format("http status: %", answer.status));
  }
}

TJson TOpenIdConnectClient::GetSetting(std::string_view name) {
  const std::lock_guard lock(discovery_lock_);
  if (EndsWithIgnoreCase(name, "_endpoint") && settings.Get(name) == TJson("")) {
    if (SameText(name, "authorization_endpoint")) {
      DefaultLog().Log(
          sllDebug, "authorization_endpoint not defined, trying to get it from issuer oidc config endpoint");
    }
    settings.Set(name, GetOidcConfig()[ToLower(name)]);
  }
  return settings.Get(name);
}

std::optional<TSecret> TOpenIdConnectClient::GetAccessCode() {
  state_ = RandomIdentifier(kStateLength);
  const std::string endpoint = GetSetting("authorization_endpoint").AsText();
  if (!IsWebUrl(endpoint)) {
    throw EError(
        Format("Unable to get authorization_endpoint from issuer %", MaskUrlPassword(settings.issuer)));
  }
  return AwaitRedirect([&] {
    const TQuery query{{"response_type", "code"},
                       {"client_id", settings.client_id},
                       {"redirect_uri", settings.redirect_uri},
                       {"state", state_},
                       {"scope", settings.scope}};
    if (!OpenWithDefaultHandler(query.AppendedTo(endpoint))) {
      DefaultLog().Log(sllWarning, "Unable to open a browser at %", MaskUrlPassword(endpoint));
    }
  });
}

std::optional<TSecret> TOpenIdConnectClient::ListenForCode() { return AwaitRedirect({}); }

std::optional<TSecret> TOpenIdConnectClient::AwaitRedirect(const std::function<void()>& send_browser) const {
  const std::optional<TUri> redirect = TUri::Parse(settings.redirect_uri);
  if (!redirect) return std::nullopt;
  // The port must be ours before the browser can be sent there.
  TTcpListener listener(redirect->host, redirect->port);
  if (send_browser) send_browser();
  const std::optional<std::string> head = listener.AnswerFirst(
      "\r\n\r\n", PageAnswer(settings.useragent_message), std::chrono::seconds(settings.callback_timeout));
  const TQuery query = QueryOfRequest(head.value_or(""));
  TSecret code(query["code"]);
  if (code.Empty() || query["state"] != state_) return std::nullopt;
  return code;
}

TJson TOpenIdConnectClient::ExchangeCodeForToken(const TSecret& code) {
  access_token_ = {};
  const std::optional<TSecret> granted = code.Empty() ? GetAccessCode() : code;
  if (!granted) return {};
  const TQuery form{{"grant_type", "authorization_code"},
                    {"code", granted->Reveal()},
                    {"client_id", settings.client_id},
                    {"client_secret", settings.client_secret.Reveal()},
                    {"redirect_uri", settings.redirect_uri}};
  TJson answer = AskEndpoint(
      "token_endpoint",
      {.method = "POST", .content_type = "application/x-www-form-urlencoded", .content = form.Text()});
  access_token_ = TSecret(answer["access_token"].AsText());
  return answer;
}

TJson TOpenIdConnectClient::AskWithToken(std::string_view endpoint, const TSecret& access_token) {
  if (access_token.Empty() && access_token_.Empty()) ExchangeCodeForToken({});
  return AskEndpoint(endpoint, JsonGetRequest(), access_token.Empty() ? access_token_ : access_token);
}

TJson TOpenIdConnectClient::AskEndpoint(std::string_view endpoint, THttpRequest request,
                                        const TSecret& token) {
  try {
    return TryParseJson(OidcRequest(GetSetting(endpoint).AsText(), std::move(request), token).content)
        .value_or(TJson());
  } catch (const EError& error) {
    DefaultLog().Log(sllWarning, "OpenID: no answer from the %: %", endpoint, error.what());
    return {};
  }
}

THttpResponse TOpenIdConnectClient::OidcRequest(std::string_view url, THttpRequest request,
                                                const TSecret& token) const {
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri) return {};
  const bool system_stores = uri->IsHttps() && IsTrueText(settings.verify_cert);
  THttpClientOptions options = HttpClientOptionsFor(
      *uri, {.proxy = settings.http_proxy,
             .server_ca_bundle = system_stores ? ExportSystemCertStoresToPem() : settings.verify_cert});
  if (!token.Empty()) options.authorization = BearerAuthorization(token.Reveal());
  // A redirection would take the client's secret along.
  if (!request.content.empty()) options.redirect_max = 0;
  request.address = uri->address;
  request.headers.Add("Accept", kJsonContentType);
  DefaultLog().Log(sllDebug, "OpenID: % request %/%", request.method, uri->Origin(), uri->Path());
  return THttpClientSocket(*uri, std::move(options)).Request(std::move(request));
}

}  // namespace zorv

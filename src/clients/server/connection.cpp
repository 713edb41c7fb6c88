#include "base/owners.h"
#include "clients/server/negotiate.h"
#include "clients/server/server.h"
#include "common/log.h"

namespace zorv {

THttpClientSocket& TZorvServer::GetHttpClient(std::string_view purpose, bool compress) {
  const TLogScope scope(DefaultLog(), "TZorvServer.GetHttpClient(%)", purpose);
  if (client_stale_.exchange(false) || !client_.IsConnected()) OpenHttpClient(compress);
  THttpClientOptions& options = client_.Options();
  options.authorization =
      BearerAuthorization((user_.empty() ? anonymous_token_ : GetSessionToken()).Reveal());
  options.on_authorize = std::bind_front(&TZorvServer::OnHttpClientAuthorize, this);
  return client_;
}

void TZorvServer::OpenHttpClient(bool compress) {
  client_.Close();
  const std::optional<TUri> uri = TUri::Parse(settings_.url);
  if (!uri) throw EError("No zorvserver url defined");
  THttpSettings settings = GetHttpSettings();
  settings.on_private_key_password = std::bind_front(&TZorvServer::OnHttpClientPrivateKeyPassword, this);
  THttpClientOptions options = HttpClientOptionsFor(*uri, settings);
  options.tcp_keep_alive = std::chrono::seconds(120);
  options.redirect_max = 1;
  options.accept_gzip = compress;
  options.on_log = on_http_log_;
  client_.Reset(*uri, std::move(options));
  client_.Open();
}

bool TZorvServer::OnHttpClientAuthorize(THttpClientSocket& client, THttpRequest& request,
                                        THttpResponse& response) {
  if (std::exchange(in_authorize_, true)) return false;
  const TScopeExit leave([&] { in_authorize_ = false; });
  if (events.on_authorization) {
    if (!events.on_authorization(client, request, response)) return false;
  } else {
    const std::optional<TSecret> password = session_->GetPassword(PasswordKey(user_));
    if (user_.empty() || !password) return false;
    client.Options().authorization = BasicAuthorization(user_, password->Reveal());
  }

  // The handler may have logged in, which brings cookies and a certificate.
  request.headers.Remove("Cookie");
  for (const auto& [name, value] : BuildRequestHeaders(request.address)) request.headers.Add(name, value);
  const std::string certificate = GetClientCertificatePath();
  const std::string key = GetClientPrivateKeyPath();
  if (client.Server().IsHttps() && !certificate.empty() && !key.empty()) {
    client.Options().tls.certificate_file = certificate;
    client.Options().tls.private_key_file = key;
  }
  client_stale_ = true;
  return true;
}

bool TZorvServer::OnHttpClientNegotiate(THttpClientSocket& client, THttpRequest& request,
                                        THttpResponse& response) {
  if (!OffersNegotiate(response))
    return events.on_authorization && events.on_authorization(client, request, response);
  const std::string realm = settings_.spn_domain.empty() ? "" : "@" + settings_.spn_domain;
  try {
    AnswerNegotiate(client, request, response,
                    {.service_principal = "HTTP/" + ToLower(client.Server().host) + realm,
                     .user = user_,
                     .password = session_->GetPassword(PasswordKey(user_)).value_or(TSecret())});
  } catch (const EError& error) {
    DefaultLog().Log(sllWarning, "Unable to negotiate SSPI: %", ErrorClassName(error));
  }
  return false;
}

TSecret TZorvServer::OnHttpClientPrivateKeyPassword(const TNetTlsContext& tls) const {
  if (std::optional<TSecret> stored = session_->GetPassword(tls.certificate_file)) return std::move(*stored);
  return events.on_private_key_password ? events.on_private_key_password(tls) : TSecret();
}

}  // namespace zorv

#include "download/peers/peer_client.h"

namespace zorv {
namespace {

constexpr std::chrono::seconds kReceiveTimeout{5};

}  // namespace

void TPeerClient::Connect(THttpClientSocket& client, THttpPeerCacheMessage answer) const {
  answer.kind = pcfBearer;
  const bool https = tls_.enabled || agent_.Has(pcoSelfSignedHttps);
  client.Reset({.scheme = https ? "https" : "http", .host = Ip4ToText(answer.ip4), .port = agent_.Port()},
               {.tls = tls_.enabled ? tls_ : TNetTlsContext{.ignore_certificate_errors = true},
                .timeout = std::chrono::milliseconds(agent_.settings.http_timeout_ms),
                .redirect_max = 0,
                .authorization = BearerAuthorization(agent_.crypt.BearerEncode(answer))});
  client.Open();
  client.Options().timeout = kReceiveTimeout;
}

std::optional<THttpPeerCacheMessage> TPeerClient::LastPeerAnswer(THttpPeerCacheMessage request) {
  const std::lock_guard lock(mutex_);
  if (!idle_ || !idle_->IsConnected()) return std::nullopt;
  request.ip4 = last_peer_;
  request.uuid = {};
  return request;
}

std::unique_ptr<THttpClientSocket> TPeerClient::TakeConnection() {
  const std::lock_guard lock(mutex_);
  return idle_ ? std::move(idle_) : std::make_unique<THttpClientSocket>();
}

int TPeerClient::OnDownloadFromPeer(const THttpPeerCacheMessage& answer, bool from_broadcast,
                                    TStreamRedirect* stream, const std::string& target) {
  const std::string ip = Ip4ToText(answer.ip4);
  agent_.log.Log(sllDebug, "OnDownload: request %:% %", ip, agent_.Port(), target);
  if (answer.ip4 == 0) return 0;
  const THttpRequest request{.method = stream ? "GET" : "HEAD",
                             .address = target,
                             .keep_alive = kPeerKeepAlive,
                             .range = stream ? stream->MissingRange() : THttpRange(),
                             .sink = stream};
  const int64_t limit = agent_.settings.limit_mb_per_sec;
  if (stream && limit >= 0) stream->SetLimitBandwidth(limit << 20);
  std::unique_ptr<THttpClientSocket> client = TakeConnection();
  THttpResponse response;
  std::string error;
  try {
    Connect(*client, answer);
    response = client->Request(request);
    agent_.log.Log(sllTrace, "OnDownload: request=%", response.status);
  } catch (const ESocketError& raised) {
    error = ErrorClassName(raised);
  }
  // This raises again what was the stream's own fault, for which no peer is blamed.
  if (stream && response.status != 200 && response.status != 206) stream->Restore();
  if (!response.IsSuccess()) {
    agent_.log.Log(sllWarning, "OnDownload: % %:% % failed as % %", request.method, ip, agent_.Port(), target,
                   response.StatusText(), error);
    if (!error.empty() && from_broadcast) agent_.instable.Ban(ip);
    return 0;
  }
  const std::lock_guard lock(mutex_);
  idle_ = std::move(client);
  last_peer_ = answer.ip4;
  return response.status;
}

int TPeerClient::AskInTurn(const std::vector<THttpPeerCacheMessage>& answers, int most,
                           const std::function<int(const THttpPeerCacheMessage&, bool)>& ask) const {
  int rank = 0;
  for (const THttpPeerCacheMessage& answer : answers) {
    if (answer.ip4 == agent_.Ip4()) continue;
    if (++rank > most) break;
    if (rank > 1 && agent_.instable.IsBanned(Ip4ToText(answer.ip4))) continue;
    if (const int status = ask(answer, rank == 1)) return status;
  }
  return 0;
}

}  // namespace zorv

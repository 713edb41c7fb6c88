#include "download/peers/peer_client.h"

#include <algorithm>

namespace zorv {
namespace {

using std::chrono::steady_clock;

constexpr std::chrono::seconds kReceiveTimeout{5};
// The least that a peer must send in each window, head included. A window is longer than a peer waits itself
// for a download that it shares, so that one waiting for a slow origin is not taken for a dripping one.
constexpr int64_t kLeastBytesPerSecond = 1024;
constexpr std::chrono::seconds kRateWindow{12};

// A peer that sends what it was not asked for: no failing connection explains that.
class EPeerOverrun : public EHttpSocket {
 public:
  using EHttpSocket::EHttpSocket;
};

// Where the body of an answer to HEAD would go.
struct TNoBody : IHttpSink {
  void Begin(const THttpResponse&) override {}
  void Write(std::string_view) override {}
};

IHttpSink& NoBody() {
  static TNoBody none;
  return none;
}

}  // namespace

TPeerSink::TPeerSink(IHttpSink& sink, int64_t start, int64_t end)
    : sink_(sink), start_(start), end_(end), window_start_(steady_clock::now()) {}

TPeerSink::TPeerSink() : TPeerSink(NoBody(), 0, 0) {}

void TPeerSink::Begin(const THttpResponse& head) {
  position_ = head.status == 200 ? 0 : start_;
  if (end_ > 0 && head.content_length > end_ - position_) Overrun(head.content_length);
  sink_.Begin(head);
}

void TPeerSink::Write(std::string_view bytes) {
  if (end_ > 0 && std::ssize(bytes) > end_ - position_) Overrun(std::ssize(bytes));
  position_ += std::ssize(bytes);
  sink_.Write(bytes);
  Pace(std::ssize(bytes));
}

std::span<char> TPeerSink::Space() {
  const std::span<char> space = sink_.Space();
  if (end_ <= 0) return space;
  return space.first(static_cast<size_t>(std::clamp<int64_t>(end_ - position_, 0, std::ssize(space))));
}

void TPeerSink::Received(size_t count) {
  position_ += static_cast<int64_t>(count);
  sink_.Received(count);
  Pace(static_cast<int64_t>(count));
}

void TPeerSink::OnWait() {
  Pace(0);
  sink_.OnWait();
}

void TPeerSink::Overrun(int64_t count) const {
  throw EPeerOverrun(Format("The peer sends % bytes at % of a file of %", count, position_, end_));
}

void TPeerSink::Pace(int64_t count) {
  window_bytes_ += count;
  const auto now = steady_clock::now();
  if (now - window_start_ < kRateWindow) return;
  if (window_bytes_ < kLeastBytesPerSecond * kRateWindow.count()) {
    throw ESocketTimeout(Format("The peer sent % bytes in % s", window_bytes_, kRateWindow.count()));
  }
  window_start_ = now;
  window_bytes_ = 0;
}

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
  if (!idle_ || !idle_->IsConnected() || agent_.instable.IsBanned(Ip4ToText(last_peer_))) return std::nullopt;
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
  std::optional<TPeerSink> sink;
  stream ? sink.emplace(*stream, stream->MissingRange().start, answer.size) : sink.emplace();
  const THttpRequest request{.method = stream ? "GET" : "HEAD",
                             .address = target,
                             .keep_alive = kPeerKeepAlive,
                             .range = stream ? stream->MissingRange() : THttpRange(),
                             .sink = &*sink};
  const int64_t limit = agent_.settings.limit_mb_per_sec;
  if (stream && limit >= 0) stream->SetLimitBandwidth(limit << 20);
  std::unique_ptr<THttpClientSocket> client = TakeConnection();
  THttpResponse response;
  std::string error;
  bool overrun = false;
  try {
    Connect(*client, answer);
    response = client->Request(request);
    agent_.log.Log(sllTrace, "OnDownload: request=%", response.status);
  } catch (const EPeerOverrun& raised) {
    error = raised.what();
    overrun = true;
  } catch (const ESocketError& raised) {
    error = ErrorClassName(raised);
  }
  // This raises again what was the stream's own fault, for which no peer is blamed.
  if (stream && response.status != 200 && response.status != 206) stream->Restore();
  if (!response.IsSuccess()) {
    agent_.log.Log(sllWarning, "OnDownload: % %:% % failed as % %", request.method, ip, agent_.Port(), target,
                   response.StatusText(), error);
    if (overrun || (!error.empty() && from_broadcast)) agent_.instable.Ban(ip);
    return 0;
  }
  const std::lock_guard lock(mutex_);
  idle_ = std::move(client);
  last_peer_ = answer.ip4;
  return response.status;
}

void TPeerClient::Blame(const std::string& ip) {
  agent_.instable.Ban(ip);
  const std::lock_guard lock(mutex_);
  if (Ip4ToText(last_peer_) == ip) idle_.reset();
}

int TPeerClient::AskInTurn(const std::vector<THttpPeerCacheMessage>& answers, int most,
                           const std::function<int(const THttpPeerCacheMessage&, bool)>& ask) const {
  int rank = 0;
  bool first = true;
  for (const THttpPeerCacheMessage& answer : answers) {
    if (answer.ip4 == agent_.Ip4()) continue;
    if (++rank > most) break;
    // A ban may be newer than the answer, as for one that an earlier answer named too.
    if (agent_.instable.IsBanned(Ip4ToText(answer.ip4))) continue;
    if (const int status = ask(answer, std::exchange(first, false))) return status;
  }
  return 0;
}

}  // namespace zorv

#include "download/peers/peer_client.h"

#include <algorithm>

#include "net/tcp_stream.h"
#include "platform/threads.h"

namespace zorv {
namespace {

using std::chrono::steady_clock;

constexpr std::chrono::seconds kReceiveTimeout{5};
// On a LAN a peer takes its connection at once: this leaves room for one lost SYN, and ends before the system
// gives up on an address that nobody holds.
constexpr std::chrono::milliseconds kConnectTimeout{2000};
constexpr size_t kProbeStackSize = 64 << 10;
// The least that a peer must send in each window, head included. The default window is longer than a peer
// waits itself for a download that it shares, so that one waiting for a slow origin is not taken for a
// dripping one.
constexpr int64_t kLeastBytesPerSecond = 1024;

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

bool BansPeer(TPeerFailure failure, bool from_broadcast) {
  switch (failure) {
    case TPeerFailure::kStalled:
    case TPeerFailure::kOverrun: return true;
    case TPeerFailure::kBroken: return from_broadcast;
    case TPeerFailure::kNone:
    case TPeerFailure::kRefused: return false;
  }
  return false;
}

TPeerSink::TPeerSink(IHttpSink& sink, int64_t start, int64_t end, TPeerPace pace)
    : sink_(sink), start_(start), end_(end), window_(pace.window), window_start_(pace.since) {}

TPeerSink::TPeerSink(TPeerPace pace) : TPeerSink(NoBody(), 0, 0, pace) {}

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
  if (now - window_start_ < window_) return;
  if (window_bytes_ < kLeastBytesPerSecond * window_.count() / 1000) {
    throw ESocketTimeout(Format("The peer sent % bytes in % ms", window_bytes_, window_.count()));
  }
  window_start_ = now;
  window_bytes_ = 0;
}

void TPeerClient::Connect(THttpClientSocket& client, THttpPeerCacheMessage answer, IHttpSink* pace) const {
  answer.kind = pcfBearer;
  const bool https = tls_.enabled || agent_.Has(pcoSelfSignedHttps);
  client.Reset({.scheme = https ? "https" : "http", .host = Ip4ToText(answer.ip4), .port = agent_.Port()},
               {.tls = tls_.enabled ? tls_ : TNetTlsContext{.ignore_certificate_errors = true},
                .timeout = std::chrono::milliseconds(agent_.settings.http_timeout_ms),
                .connect_timeout = ConnectTimeout(),
                .redirect_max = 0,
                .authorization = BearerAuthorization(agent_.crypt.BearerEncode(answer))});
  client.Open(pace);
  client.Options().timeout = kReceiveTimeout;
}

TPeerClient::TExchange TPeerClient::Ask(THttpClientSocket& client, const THttpPeerCacheMessage& answer,
                                        bool from_broadcast, THttpRequest request, TPeerSink& sink) const {
  TExchange exchange;
  request.sink = &sink;
  bool connected = false;
  try {
    Connect(client, answer, &sink);
    connected = true;
    exchange.response = client.Request(request);
  } catch (const EPeerOverrun& raised) {
    exchange = {.failure = TPeerFailure::kOverrun, .error = raised.what()};
  } catch (const ESocketTimeout& raised) {
    exchange = {.failure = TPeerFailure::kStalled, .error = ErrorClassName(raised)};
  } catch (const ESocketClosed& raised) {
    // Closed before any byte of an answer, as by a server that has no room for another connection.
    exchange = {.failure = TPeerFailure::kRefused, .error = ErrorClassName(raised)};
  } catch (const ESocketError& raised) {
    exchange = {.failure = connected ? TPeerFailure::kBroken : TPeerFailure::kRefused,
                .error = ErrorClassName(raised)};
  }
  if (BansPeer(exchange.failure, from_broadcast) && agent_.instable.Ban(Ip4ToText(answer.ip4))) {
    agent_.log.Log(sllDebug, "OnDownload: ban % after %", Ip4ToText(answer.ip4), exchange.error);
  }
  return exchange;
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
                             .range = stream ? stream->MissingRange() : THttpRange()};
  const int64_t limit = agent_.settings.limit_mb_per_sec;
  if (stream && limit >= 0) stream->SetLimitBandwidth(limit << 20);
  std::unique_ptr<THttpClientSocket> client = TakeConnection();
  const TExchange exchange = Ask(*client, answer, from_broadcast, request, *sink);
  const THttpResponse& response = exchange.response;
  agent_.log.Log(sllTrace, "OnDownload: request=%", response.status);
  // This raises again what was the stream's own fault, for which no peer is blamed.
  if (stream && response.status != 200 && response.status != 206) stream->Restore();
  if (!response.IsSuccess()) {
    agent_.log.Log(sllWarning, "OnDownload: % %:% % failed as % %", request.method, ip, agent_.Port(), target,
                   response.StatusText(), exchange.error);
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

std::chrono::milliseconds TPeerClient::ConnectTimeout() const {
  return std::min(std::chrono::milliseconds(agent_.settings.http_timeout_ms), kConnectTimeout);
}

void TPeerClient::BanUnreachable(const std::vector<const THttpPeerCacheMessage*>& answers) const {
  std::vector<TThread> probes;
  probes.reserve(answers.size());
  for (const THttpPeerCacheMessage* answer : answers) {
    const std::string ip = Ip4ToText(answer->ip4);
    if (agent_.instable.IsBanned(ip)) continue;
    try {
      probes.emplace_back(TThreadOptions{.name = "probe-PeerCache", .stack_size = kProbeStackSize},
                          [this, ip] {
                            TTcpStream stream;
                            stream.timeout = ConnectTimeout();
                            try {
                              stream.Connect(ip, agent_.Port());
                            } catch (const ESocketTimeout&) {
                              if (agent_.instable.Ban(ip))
                                agent_.log.Log(sllDebug, "OnDownload: ban % that takes no connection", ip);
                            } catch (const ESocketError&) {
                              // Refused, which bans nobody; the request will tell.
                            }
                          });
    } catch (const ESystemError&) {
      return;  // the others are tried in turn as they come
    }
  }
}

int TPeerClient::AskInTurn(const std::vector<THttpPeerCacheMessage>& answers, int most,
                           const std::function<int(const THttpPeerCacheMessage&, bool)>& ask) const {
  std::vector<const THttpPeerCacheMessage*> chosen;
  for (const THttpPeerCacheMessage& answer : answers) {
    if (answer.ip4 == agent_.Ip4()) continue;
    if (std::ssize(chosen) >= most) break;
    chosen.push_back(&answer);
  }
  // Answers may name many addresses that nobody holds, which would each cost a time-out in turn.
  if (chosen.size() > 1) BanUnreachable(chosen);
  bool first = true;
  for (const THttpPeerCacheMessage* answer : chosen) {
    // A ban may be newer than the answer, as for one that an earlier answer named too.
    if (agent_.instable.IsBanned(Ip4ToText(answer->ip4))) continue;
    if (const int status = ask(*answer, std::exchange(first, false))) return status;
  }
  return 0;
}

}  // namespace zorv

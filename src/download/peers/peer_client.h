#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "download/peers/agent.h"

namespace zorv {

inline constexpr std::chrono::seconds kPeerKeepAlive{30};

// The window over which a peer must send its least amount, and when the first one began: at the connection,
// so that the TLS handshake and the head count too.
struct TPeerPace {
  std::chrono::milliseconds window{12000};
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
};

// How a request to a peer ended, for the ban rule.
enum class TPeerFailure { kNone, kRefused, kBroken, kStalled, kOverrun };

// Whether that bans the peer: stalling or sending what was not asked always does; breaking off does when
// broadcast found the peer; a refused connection, as from a server that is full, never does.
bool BansPeer(TPeerFailure failure, bool from_broadcast);

// Holds a peer to what it was asked: not a byte past the end, and not too slowly. Raises ESocketError.
class TPeerSink : public IHttpSink {
 public:
  // `start` is the first byte asked, `end` the size of the whole file, 0 when unknown.
  TPeerSink(IHttpSink& sink, int64_t start, int64_t end, TPeerPace pace = {});
  // For an answer without a body, HEAD's: its head too must come at the least rate.
  explicit TPeerSink(TPeerPace pace = {});

  void Begin(const THttpResponse& head) override;
  void Write(std::string_view bytes) override;
  void OnWait() override;
  // Never room for more than was asked, so that what goes past it comes through Write and is refused.
  std::span<char> Space() override;
  void Received(size_t count) override;

 private:
  [[noreturn]] void Overrun(int64_t count) const;
  void Pace(int64_t count);

  IHttpSink& sink_;
  const int64_t start_;
  const int64_t end_;
  const std::chrono::milliseconds window_;
  int64_t position_ = 0;
  std::chrono::steady_clock::time_point window_start_;
  int64_t window_bytes_ = 0;
};

// Fetches from peers, and keeps the connection to the last one. No download waits for another's transfer.
class TPeerClient {
 public:
  TPeerClient(TPeerAgent& agent, TNetTlsContext tls) : agent_(agent), tls_(std::move(tls)) {}

  struct TExchange {
    THttpResponse response;
    TPeerFailure failure = TPeerFailure::kNone;
    std::string error;  // for the log
  };

  // One request to the peer that gave this answer, from the connection on, held to what `sink` allows. Bans
  // the peer as BansPeer says.
  TExchange Ask(THttpClientSocket& client, const THttpPeerCacheMessage& answer, bool from_broadcast,
                THttpRequest request, TPeerSink& sink) const;

  // What stands for the last peer's answer to the request. Nothing unless it is still connected and not
  // banned.
  std::optional<THttpPeerCacheMessage> LastPeerAnswer(THttpPeerCacheMessage request);

  // GET into the stream, or HEAD without one. Gives 200, 204 or 206, or else 0 with the stream restored. The
  // answer's size, when known, bounds what the peer may send; a peer that sends more is banned, as is one
  // found by broadcast whose request fails or stalls.
  int OnDownloadFromPeer(const THttpPeerCacheMessage& answer, bool from_broadcast, TStreamRedirect* stream,
                         const std::string& target);

  // A peer whose bytes have proved wrong: it is banned, and no longer the last peer.
  void Blame(const std::string& ip);

  // Asks the answering peers in their order, at most `most` of them, never this agent and none that is
  // banned, until `ask` gives a status other than 0. Gives that status, or 0.
  int AskInTurn(const std::vector<THttpPeerCacheMessage>& answers, int most,
                const std::function<int(const THttpPeerCacheMessage& answer, bool first)>& ask) const;

 private:
  std::unique_ptr<THttpClientSocket> TakeConnection();
  std::chrono::milliseconds ConnectTimeout() const;
  // Tries them side by side, and bans those that take no connection in time.
  void BanUnreachable(const std::vector<const THttpPeerCacheMessage*>& answers) const;
  // Points a client at the peer that gave this answer, with nothing but its bearer, and connects it.
  void Connect(THttpClientSocket& client, THttpPeerCacheMessage answer, IHttpSink* pace) const;

  TPeerAgent& agent_;
  const TNetTlsContext tls_;
  std::mutex mutex_;
  std::unique_ptr<THttpClientSocket> idle_;
  uint32_t last_peer_ = 0;
};

}  // namespace zorv

#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "download/peers/agent.h"

namespace zorv {

inline constexpr std::chrono::seconds kPeerKeepAlive{30};

// Fetches from peers, and keeps the connection to the last one. No download waits for another's transfer.
class TPeerClient {
 public:
  TPeerClient(TPeerAgent& agent, TNetTlsContext tls) : agent_(agent), tls_(std::move(tls)) {}

  // Points a client at the peer that gave this answer, with nothing but its bearer. Raises ESocketError.
  void Connect(THttpClientSocket& client, THttpPeerCacheMessage answer) const;

  // What stands for the last peer's answer to the request. Nothing unless it is still connected.
  std::optional<THttpPeerCacheMessage> LastPeerAnswer(THttpPeerCacheMessage request);

  // GET into the stream, or HEAD without one. Gives 200, 204 or 206, or else 0 with the stream restored.
  int OnDownloadFromPeer(const THttpPeerCacheMessage& answer, bool from_broadcast, TStreamRedirect* stream,
                         const std::string& target);

 private:
  std::unique_ptr<THttpClientSocket> TakeConnection();

  TPeerAgent& agent_;
  const TNetTlsContext tls_;
  std::mutex mutex_;
  std::unique_ptr<THttpClientSocket> idle_;
  uint32_t last_peer_ = 0;
};

}  // namespace zorv

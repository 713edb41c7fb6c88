#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "download/peers/holdings.h"
#include "download/peers/udp_server_thread.h"

namespace zorv {

struct TBroadcastResult {
  std::vector<THttpPeerCacheMessage> answers;  // pongs and offers, the best first
  int counted = 0;                             // also those who have nothing to offer
};

// Answers the pings and requests of other agents, and collects their answers to ours.
class THttpPeerCacheThread {
 public:
  // `connections` counts those of the HTTP server.
  THttpPeerCacheThread(TPeerAgent& agent, TPeerHoldings& holdings, std::function<int()> connections);
  ~THttpPeerCacheThread() { Stop(); }

  // Frees the port. The running broadcast and all later ones end at once.
  void Stop();

  THttpPeerCacheMessage MessageInit(THttpPeerCacheMessageKind kind, uint32_t seq = 0) const;
  // One at a time.
  TBroadcastResult Broadcast(const THttpPeerCacheMessage& request);

 private:
  void OnFrameReceived(const TDatagram& datagram);
  THttpPeerCacheMessage AnswerTo(const THttpPeerCacheMessage& request);
  // False for one that comes too late.
  bool AddResponse(const THttpPeerCacheMessage& answer);
  void SendFrame(THttpPeerCacheMessage answer, const THttpPeerCacheMessage& request, const std::string& ip);
  // Gives the socket's error; none when the frame went out.
  std::optional<std::string> Send(const THttpPeerCacheMessage& message, const std::string& ip);
  void OnIdle();

  TPeerAgent& agent_;
  TPeerHoldings& holdings_;
  const std::function<int()> connections_;
  const std::string broadcast_ip_;
  int64_t ban_period_;
  int64_t clean_up_period_;

  std::mutex one_broadcast_;
  std::mutex mutex_;
  std::condition_variable enough_;
  uint32_t current_seq_ = 0;  // 0 while no broadcast waits
  TBroadcastResult collected_;

  TUdpServerThread own_address_;
  std::optional<TUdpServerThread> broadcast_address_;  // where the first does not hear broadcasts
};

}  // namespace zorv

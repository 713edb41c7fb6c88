#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "download/peers/peer_client.h"
#include "download/peers/udp_exchange.h"

namespace zorv {

// What the direct downloads of one peer cache work with.
struct TDirectServices {
  TPeerAgent& agent;
  TPeerHoldings& holdings;
  THttpPeerCacheThread& udp;
  TPeerClient& peers;
  const TOnDirectOptions on_direct_options;
  std::mutex claim_mutex = {};  // makes one step of looking for a file and registering its download
};

// A local program's request for a remote URL. All its steps wait for the network, so it needs a thread.
class TDirectDownload {
 public:
  TDirectDownload(TDirectServices& services, THttpServerRequest request, THttpPeerCacheMessage bearer);

  // The remote server's answer to HEAD, or a failure's status.
  THttpServerAnswer DirectFileNameHead();
  // The file from the caches, or a new one for DirectFileNameBackgroundGet to fill.
  THolding DirectFileName();
  // Does nothing unless there is such a new file.
  void DirectFileNameBackgroundGet();
  // Ends its connections.
  void Close();
  // From any thread.
  void Abort();

 private:
  class TSink;

  int AskOrigin();
  THolding Claim();
  void ChoosePeer();
  void FetchFromOrigin(TSink& sink);
  void FetchFromPeer(TSink& sink);
  void FetchAndVerify();
  std::string ShownUrl() const;

  TDirectServices& services_;
  TPeerAgent& agent_;
  const THttpServerRequest request_;
  THttpPeerCacheMessage wanted_;
  THttpClientSocket origin_;
  THttpRequest origin_request_;
  THttpResponse origin_head_;
  THttpClientSocket peer_;
  std::optional<THttpPeerCacheMessage> peer_answer_;  // of the peer chosen
  bool peer_from_broadcast_ = false;
  TPeerPace peer_pace_;  // since the connection to it
  std::unique_ptr<TCacheFiles::TDraft> draft_;
  int registration_ = 0;
};

}  // namespace zorv

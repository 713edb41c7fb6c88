#pragma once

#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "download/peers/direct_download.h"
#include "net/http_server.h"

namespace zorv {

// The HTTP side: files for peers with a valid bearer, and direct downloads for programs of this machine.
class TPeerServer {
 public:
  static constexpr int kThreads = 2;

  TPeerServer(TDirectServices& services, const TPeerCacheSetup& setup);
  ~TPeerServer();

  // Its load: idle connections are not, since anybody can open them.
  int Connections() const { return http_->BusyConnections(); }
  bool IsBusy() const { return http_->BusyConnections() > 0; }

 private:
  struct TDirectJob {
    TDirectJob(TDirectServices& services, const THttpServerRequest& request,
               const THttpPeerCacheMessage& bearer)
        : download(services, request, bearer) {}

    TDirectDownload download;
    std::atomic<bool> finished = false;
    std::thread thread;
  };

  // Gives the bearer's message, or nothing for a request that is refused.
  std::optional<THttpPeerCacheMessage> OnBeforeBody(const THttpServerRequest& request) const;
  void OnRequest(const THttpServerRequest& request, THttpRespond respond);
  void StartDirect(const THttpServerRequest& request, const THttpPeerCacheMessage& bearer,
                   THttpRespond respond);
  THttpServerAnswer Complete(THttpServerAnswer answer, const THttpServerRequest& request,
                             const THttpPeerCacheMessage& bearer, const THolding& file = {}) const;

  TDirectServices& services_;
  TPeerAgent& agent_;
  std::mutex mutex_;
  std::list<TDirectJob> jobs_;
  std::optional<THttpServer> http_;
};

}  // namespace zorv

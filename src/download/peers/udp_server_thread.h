#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "common/log.h"
#include "net/udp_socket.h"
#include "platform/threads.h"

namespace zorv {

class EUdpServer : public EError {
 public:
  using EError::EError;
};

// A thread that receives on one address, and binds to it again when its socket fails.
class TUdpServerThread {
 public:
  struct THandlers {
    std::function<void(const TDatagram&)> on_frame_received;
    std::function<void()> on_idle;  // about once a second; optional
  };

  // Binds at once, or raises EUdpServer.
  TUdpServerThread(TLogFamily& log, std::string name, TUdpAddress address, const TUdpOptions& options);
  ~TUdpServerThread() { TerminateAndWaitFinished(); }

  void Start(THandlers handlers);
  // Also frees the port. The thread is given 5 seconds to end: it must not wait for the network.
  void TerminateAndWaitFinished();
  // From the bound address, and from any thread. Raises ESocketError.
  void Send(std::string_view bytes, const TUdpAddress& to);

 private:
  void DoBind();
  std::shared_ptr<TUdpSocket> Socket();
  void DoExecute(const THandlers& handlers);
  void Receive(const THandlers& handlers);
  void Rebind();

  TLogFamily& log_;
  const std::string name_;
  const TUdpAddress address_;
  const TUdpOptions options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<TUdpSocket> socket_;
  std::atomic<bool> terminated_ = false;
  bool finished_ = false;
  int rebind_retry_ = 0;
  int rebind_count_ = 0;
  TThread thread_;
};

}  // namespace zorv

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/http_server_message.h"
#include "net/tls_context.h"

namespace zorv {

// Call it once, from any thread, and release it before the server. Dropping it closes the connection.
using THttpRespond = std::function<void(THttpServerAnswer)>;
// Runs on one of the server's few threads, so what has to wait must answer from elsewhere.
using TOnHttpRequest = std::function<void(const THttpServerRequest&, THttpRespond)>;

struct THttpServerOptions {
  std::string ip;
  uint16_t port = 0;
  std::string name;  // for the Server header
  std::string thread_name;
  int threads = 2;
  // Also bounds the wait for each write, and for the head of a connection's later requests.
  std::chrono::milliseconds keep_alive{30000};
  std::optional<TNetTlsContext> tls;  // without a certificate file, it signs its own
  bool ban_after_4xx = false;         // for some seconds
};

// An HTTP/1.1 server of files, for requests without a body. No client holds up a thread.
class THttpServer {
 public:
  // Raises ESocketError when it cannot listen.
  THttpServer(THttpServerOptions options, TOnHttpRequest on_request);
  ~THttpServer();

  // Frees the port and ends the threads, without waiting for any client. Connections close with the object.
  void Stop();

  // Those between a request and the end of its answer. The others cost nothing but a descriptor, and close
  // within seconds unless they have made a request.
  int BusyConnections() const;

 private:
  struct TState;
  class TConnection;
  std::unique_ptr<TState> state_;
};

}  // namespace zorv

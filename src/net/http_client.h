#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "net/http_message.h"
#include "net/socket.h"

namespace zorv {

class THttpClientSocket;
class THttpReader;

// Called once for a 401 of the client's own server. True sends the request again, after the callback has
// changed it or the client's options. The callback may also make requests of its own, which do not call it,
// and replace the response.
using TOnHttpAuthorize = std::function<bool(THttpClientSocket&, THttpRequest&, THttpResponse&)>;

// Told of each new connection and each answer. A line holds no query, header or content, since those may be
// secret.
using TOnHttpLog = std::function<void(std::string_view line)>;

// Values for an Authorization header. An empty user or token gives none.
TSecret BasicAuthorization(std::string_view user, std::string_view password);
TSecret BearerAuthorization(std::string_view token);

struct THttpClientOptions {
  TNetTlsContext tls;
  // The TLS options for another server that a redirection leads to. By default they are `tls`. Either way
  // that server is checked under its own name, and is shown no client certificate.
  std::function<TNetTlsContext(const TUri&)> tls_for_redirection;
  std::optional<TUri> proxy;                 // its user and password go to it as Basic authentication
  std::chrono::milliseconds timeout{30000};  // to connect, and for each wait to read or write
  std::optional<std::chrono::milliseconds>
      connect_timeout;  // for the connection alone, in place of `timeout`
  std::chrono::seconds tcp_keep_alive{0};
  int redirect_max = 5;  // one more is returned as the answer
  std::string user_agent;
  bool accept_gzip = false;  // never for a body that goes to a sink
  TSecret authorization;
  TOnHttpAuthorize on_authorize;
  // Told of each EBadKeyPassword before it is raised.
  std::function<void(const std::string& certificate_file)> on_bad_key_password;
  TOnHttpLog on_log;
};

// An HTTP/1.1 client of one server, for one thread at a time. It connects when it has to, and keeps the
// connection for as long as it fits the options, which may change between requests. Authorization, cookies
// and the client certificate never go to another server. Any status is an answer; no answer is ESocketError.
class THttpClientSocket {
 public:
  THttpClientSocket() = default;
  explicit THttpClientSocket(TUri server, THttpClientOptions options = {});

  // Starts over with another server or other options; the connection stays if it fits them.
  void Reset(TUri server, THttpClientOptions options);
  const TUri& Server() const { return server_; }
  THttpClientOptions& Options() { return options_; }

  // Connects now, for callers who tell these failures from those of a request. A sink is told of the waits,
  // as in a request, so that it may hold the server to a rate from the connection on.
  void Open(IHttpSink* sink = nullptr);
  void Close() { socket_.Close(); }
  bool IsConnected() { return socket_.IsAlive(); }
  // From any thread: the running request and all later ones fail.
  void Abort() { socket_.Abort(); }
  // The certificates that the open connection's server presented, its own first.
  TX509CertificatesChain PeerChain() const { return socket_.PeerChain(); }

  THttpResponse Request(THttpRequest request);

 private:
  THttpResponse FollowRedirections(const THttpRequest& request);
  THttpResponse Exchange(const TUri& target, const THttpRequest& request);
  // True when an open connection was kept.
  bool Connect(const TUri& target);
  void OpenTunnel(const TUri& target);
  void Send(std::string_view head, const THttpRequest& request);
  void ReadBody(THttpReader& reader, const THttpRequest& request, THttpResponse& response);
  TSecret HeadOf(const TUri& target, const THttpRequest& request) const;
  TNetTlsContext TlsFor(const TUri& target) const;
  bool IsOwnServer(const TUri& target) const { return target.Origin() == server_.Origin(); }

  TUri server_;
  THttpClientOptions options_;
  TSocket socket_;
  TSecret connection_key_;  // all that the open connection depends on
  std::string buffer_;
  bool in_authorize_ = false;
};

}  // namespace zorv

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/errors.h"
#include "net/tcp_stream.h"
#include "net/tls_context.h"

namespace zorv {

class TTlsSession;

// A blocking client connection, plain or with TLS, for one thread at a time. It can be opened again after
// Close. Failures raise ESocketError; a time-out also closes the connection.
class TSocket {
 public:
  TSocket();
  ~TSocket();

  // Bounds each attempt to connect and each wait to read or write, but not the system's name look-up.
  void SetTimeout(std::chrono::milliseconds timeout) { stream_.timeout = timeout; }
  // Called a few times a second while calls wait, even those that each end soon. What it raises ends that
  // call and the connection.
  void SetOnWait(std::function<void()> on_wait) { stream_.on_wait = std::move(on_wait); }

  // Tries the host's addresses in turn.
  void Connect(const std::string& host, uint16_t port);
  // At once after Connect, or later. `host` is the name that the server is asked for. Fills in the context's
  // results; a failure closes the connection.
  void StartTls(TNetTlsContext& context, const std::string& host);
  void EnableKeepAlive(std::chrono::seconds idle) { stream_.EnableKeepAlive(idle); }
  void Close();
  // From any thread: the running call and all later ones fail.
  void Abort() { stream_.Abort(); }

  bool IsOpen() const { return stream_.IsOpen(); }
  // Open, and as far as can be seen without waiting not closed by the other end.
  bool IsAlive();
  bool IsTls() const { return tls_ != nullptr; }
  // The end of the stream came without the notice by which TLS vouches for it.
  bool WasCutShort() const;
  // The certificates that the server presented, its own first.
  TX509CertificatesChain PeerChain() const;
  // "host:port", for messages.
  const std::string& Peer() const { return stream_.Peer(); }

  // Waits for at least one byte; 0 at the end of the stream.
  size_t Read(std::span<char> buffer);
  // Raises ESocketClosed when the stream ends first.
  std::string ReadExactly(size_t count);
  void Write(std::string_view bytes);

 private:
  TTcpStream stream_;
  std::unique_ptr<TTlsSession> tls_;
};

}  // namespace zorv

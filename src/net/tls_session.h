#pragma once

#include <span>

#include "net/tcp_stream.h"
#include "net/tls_setup.h"

namespace zorv {

// The client's side of TLS. OpenSSL only sees memory: the stream does all the waiting, under its deadlines.
class TTlsSession {
 public:
  // Makes the handshake.
  TTlsSession(TTcpStream& stream, const TNetTlsContext& options, const std::string& host);
  TTlsSession(const TTlsSession&) = delete;
  TTlsSession& operator=(const TTlsSession&) = delete;

  size_t Read(std::span<char> buffer);
  void Write(std::string_view bytes);

  bool WasCutShort() const { return cut_short_; }
  TX509CertificatesChain PeerChain() const;
  // Fills in the results of the handshake.
  void Describe(TNetTlsContext& context) const;

 private:
  // Repeats an operation of OpenSSL, moving its bytes, until it is done. It gives 0 at the end of the stream.
  template <class Operation>
  size_t Run(Operation operation);
  void SendPending();
  bool Receive();
  [[noreturn]] void Fail() const;

  TTcpStream& stream_;
  TStrings names_;
  TOwned<SSL, SSL_free> ssl_;
  TOwned<BIO, BIO_free> network_;
  bool cut_short_ = false;
};

}  // namespace zorv

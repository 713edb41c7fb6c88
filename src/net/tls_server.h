#pragma once

#include <string>
#include <string_view>

#include "net/tls_setup.h"

namespace zorv {

// Without a certificate file it makes a self-signed certificate, which never leaves the memory.
TSslContext CreateServerContext(const TNetTlsContext& options, std::string_view common_name);

// The server's side of TLS, from memory to memory. Failures raise EOpenSslError.
class TTlsServerSession {
 public:
  explicit TTlsServerSession(SSL_CTX* context);

  // Takes bytes from the network and appends the clear ones that they complete. False when the client has
  // said goodbye.
  bool Decrypt(std::string_view received, std::string& clear);
  void Encrypt(std::string_view clear);

  // What waits to go to the network, also during the handshake. Valid until the next call.
  std::string_view Output() const;
  void ClearOutput();

 private:
  TOwned<SSL, SSL_free> ssl_;
};

}  // namespace zorv

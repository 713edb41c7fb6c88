#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "net/security_context.h"
#include "net/socket.h"

namespace zorv {

// Carries whole LDAP messages over a socket, sealed once a Kerberos bind has agreed on that.
class TLdapChannel {
 public:
  TSocket& Socket() { return socket_; }
  bool IsSealed() const { return seal_ != nullptr; }
  // From now on; no frame that is sent exceeds what the server has announced.
  void Seal(std::unique_ptr<TSecurityContext> context, size_t largest_frame);

  // These raise ESocketError or ESecurityError, and close the socket when they do.
  void Send(std::string_view message);
  // Empty when what arrives does not start like a message. The view lasts until the next call.
  std::string_view Receive();

  int64_t LastSentSize() const { return sent_; }
  int64_t BytesReceived() const { return received_; }

 private:
  void Fill(std::string& buffer, size_t size);
  // The next bytes, without taking them.
  std::string_view Peek(uint64_t count);
  void ReceiveFrame();

  TSocket socket_;
  std::unique_ptr<TSecurityContext> seal_;
  size_t largest_piece_ = 0;
  std::string room_ = std::string(64 << 10, '\0');  // for one read
  std::string frames_;                              // still sealed
  std::string buffer_;
  size_t position_ = 0;
  int64_t sent_ = 0;
  int64_t received_ = 0;
};

// A sealed frame that announces more than 16 MiB.
class EFrameTooLarge : public ESocketError {
 public:
  using ESocketError::ESocketError;
};

}  // namespace zorv

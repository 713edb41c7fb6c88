#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/errors.h"

namespace zorv {

struct TUdpAddress {
  // Looks a name up, and prefers IPv4. Nothing when it has no address.
  static std::optional<TUdpAddress> Resolve(std::string_view host, uint16_t port);
  // Any address and port of this machine, of the same family.
  TUdpAddress AnyLocal() const { return {ip.find(':') == ip.npos ? "0.0.0.0" : "::"}; }
  bool operator==(const TUdpAddress&) const = default;

  std::string ip = "0.0.0.0";  // numeric
  uint16_t port = 0;
};

struct TDatagram {
  std::string bytes;
  TUdpAddress sender;
};

struct TUdpOptions {
  bool broadcast = false;  // may send to a broadcast address
  bool reuse_address = false;
};

// One thread may receive while others send. Failures raise ESocketError.
class TUdpSocket {
 public:
  // Port 0 takes a free one.
  explicit TUdpSocket(const TUdpAddress& local = {}, const TUdpOptions& options = {});
  ~TUdpSocket();

  TUdpAddress LocalAddress() const;
  void Send(std::string_view bytes, const TUdpAddress& to);
  // Nothing when the time has passed, or after Abort.
  std::optional<TDatagram> Receive(std::chrono::milliseconds timeout);
  // From any thread: ends the running Receive and all later ones.
  void Abort();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace zorv

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zorv {

// A blocking TCP connection on which no call waits for ever. TSocket adds TLS to it, and says what the
// operations do.
class TTcpStream {
 public:
  TTcpStream();
  ~TTcpStream();

  void Connect(const std::string& host, uint16_t port);
  void Close();
  void Abort();
  bool IsOpen() const;
  // Looks without waiting; true also when there are bytes to read.
  bool IsAlive();
  void EnableKeepAlive(std::chrono::seconds idle);

  size_t Read(std::span<char> buffer);
  void Write(std::string_view bytes);

  // "host:port", for messages.
  const std::string& Peer() const;

  std::chrono::milliseconds timeout{30000};
  std::function<void()> on_wait;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace zorv

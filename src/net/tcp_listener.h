#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/errors.h"

namespace zorv {

// A port that waits for one short message.
class TTcpListener {
 public:
  // Listens at once, on that host's address alone. Raises ESocketError when it cannot.
  TTcpListener(std::string_view host, uint16_t port);
  ~TTcpListener();

  // Gives the first message that arrives whole, up to `end_mark`, and sends its sender the reply. Connections
  // that stay silent or break off do not count. Nothing when the time has passed. Afterwards the port is
  // free.
  std::optional<std::string> AnswerFirst(std::string_view end_mark, std::string_view reply,
                                         std::chrono::milliseconds timeout);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace zorv

#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/http_message.h"
#include "net/socket.h"

namespace zorv {

// Reads one answer off a connection. An answer that is malformed or ends early raises EHttpSocket.
class THttpReader {
 public:
  // `buffer` is working memory that its owner keeps from one answer to the next.
  THttpReader(TSocket& socket, std::string& buffer);
  ~THttpReader();

  // Skips interim answers. Raises ESocketClosed only when not one byte has come.
  THttpResponse ReadHead(bool without_body);
  // The next piece of the body, valid until the next call; empty at the end.
  std::string_view ReadBody(size_t at_most = SIZE_MAX);
  // All of the body, received into the sink's own memory where it has some.
  void ReadBodyTo(IHttpSink& sink);

  // The answer was read to its end and nothing follows it.
  bool IsAtEnd() const;
  bool AllowsKeepAlive() const;

 private:
  class TParser;

  // Gives the parser what has arrived, or else waits for more.
  void Advance();
  void Receive();
  // Places the next bytes of the body at the start of `space`; 0 at the end.
  size_t ReadBodyInto(std::span<char> space);
  // Reads into `space`; 0 once the connection was closed at the answer's end.
  size_t ReceiveInto(std::span<char> space);
  [[noreturn]] void Fail(std::string_view problem) const;

  TSocket& socket_;
  std::string& buffer_;
  std::string_view unread_;
  std::unique_ptr<TParser> parser_;
  bool has_answer_ = false;
  size_t head_size_ = 0;
};

}  // namespace zorv

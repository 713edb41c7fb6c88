// What the HTTP server is asked and what it answers.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/http_headers.h"
#include "platform/files.h"

namespace zorv {

struct THttpServerRequest {
  // Reads a request line and its header lines. Nothing when they are not HTTP/1.
  static std::optional<THttpServerRequest> Parse(std::string_view head);

  // Empty when there is none.
  std::string_view BearerToken() const;

  std::string method;
  std::string url;  // path and query
  THttpHeaders headers;
  std::string remote_ip;
  bool keep_alive = false;  // never after a request with a body, which is not read
};

// The bytes of an answer, which need not all exist yet.
class IHttpContent {
 public:
  virtual ~IHttpContent() = default;

  // 0 when nothing is there yet: the server asks again shortly. Raising aborts the connection.
  virtual size_t Read(int64_t position, std::span<char> buffer) = 0;
  // Tells, before the first Read, which bytes the server is to send: from `start` up to `end`.
  virtual void Select(int64_t /*start*/, int64_t /*end*/) {}
  // A content that is all in a file, as it stands, may give it: the server may then send from there without
  // a Read. A file that ends early ends the connection.
  virtual const TFile* File() const { return nullptr; }
};

struct THttpServerAnswer {
  int status = 200;
  THttpHeaders headers;
  std::string text;                       // the body, when there is no content
  std::shared_ptr<IHttpContent> content;  // of which the client may ask for one range
  int64_t size = 0;                       // of the content; or what an answer to HEAD announces without one
};

// What goes out for an answer: a head with any text, then the content's bytes from `start` up to `end`.
struct THttpTransmission {
  THttpTransmission() = default;
  THttpTransmission(const THttpServerRequest& request, THttpServerAnswer answer);

  std::string head;
  std::shared_ptr<IHttpContent> content;
  int64_t start = 0;
  int64_t end = 0;
};

}  // namespace zorv

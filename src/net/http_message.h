// What goes into an HTTP exchange and what comes out of it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_headers.h"
#include "net/uri.h"

namespace zorv {

// The status that callers give to a request which got no answer. The client itself raises.
inline constexpr int kHttpClientError = 666;

// An answer that sent the client elsewhere.
struct THttpRedirection {
  TUri from;
  THttpHeaders headers;
  TUri to;
};

struct THttpResponse {
  std::string_view ContentType() const { return headers["Content-Type"]; }
  std::optional<TDateTime> LastModified() const { return ParseHttpDate(headers["Last-Modified"]); }
  // 200, 204 or 206.
  bool IsSuccess() const { return status == 200 || status == 204 || status == 206; }
  // "404 Not Found"
  std::string StatusText() const {
    return std::to_string(status).append(" ").append(HttpReasonPhrase(status));
  }

  std::string url;  // that was asked for
  int status = 0;
  THttpHeaders headers;
  std::string content;
  // The size of the content. For HEAD, and for a body that goes to a sink, the announced size, or else -1.
  int64_t content_length = 0;
  std::vector<THttpRedirection> redirections;  // that led here
};

// A request's body that is not in memory. It is read again when the request has to be repeated.
class IHttpBody {
 public:
  virtual ~IHttpBody() = default;

  virtual int64_t Size() = 0;
  // Called before each reading.
  virtual void Rewind() = 0;
  // 0 at the end.
  virtual size_t Read(std::span<char> buffer) = 0;
};

// Takes the body of a 200 or 206 answer as it arrives. What it raises ends the request.
class IHttpSink {
 public:
  virtual ~IHttpSink() = default;

  // A 206 starts at the byte that was asked for; a 200 at byte 0, whatever was asked for.
  virtual void Begin(const THttpResponse& head) = 0;
  virtual void Write(std::string_view bytes) = 0;
  // Called a few times a second while the server is silent.
  virtual void OnWait() {}
  // Memory that the next bytes of the body may be received into in place of a Write, which spares a copy;
  // empty for none.
  virtual std::span<char> Space() { return {}; }
  // The next `count` bytes of the body are at the start of Space().
  virtual void Received(size_t /*count*/) {}
};

struct THttpRange {
  int64_t start = 0;
  int64_t end = 0;  // the last byte; 0 for the end of the file

  bool IsWhole() const { return start == 0 && end == 0; }
};

struct THttpRequest {
  std::string method = "GET";
  std::string address;  // path and query on the client's server, with or without the leading "/"
  // In place of the address: where an earlier request was redirected to.
  std::optional<TUri> location;
  THttpHeaders headers;  // these win over the client's own User-Agent, Accept and Authorization
  std::chrono::milliseconds keep_alive{0};  // 0 closes the connection after the answer
  THttpRange range;

  std::string content_type;
  std::string content;
  IHttpBody* body = nullptr;  // in place of the content

  IHttpSink* sink = nullptr;  // with one, the bodies of other answers are kept up to 1 MiB
  size_t keep_at_most = 0;    // above 0, the rest of a longer content is left unread
};

}  // namespace zorv

// An HTTP or HTTPS server on a free loopback port, for native tests on both targets.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

struct TServedRequest {
  // The first value of that name; empty when there is none.
  std::string Header(std::string_view name) const;

  std::string method;
  std::string target;   // with its leading "/" and its query
  std::string headers;  // each line is followed by CRLF
  std::string body;
  int connection = 0;  // counts from 1
};

// Bytes for the wire, right or wrong, and what the server does after sending them.
struct TAnswer {
  enum class TThen { KeepOpen, Close };

  std::string bytes;
  TThen then = TThen::KeepOpen;
};

// A well-formed answer. Each line of `headers` is followed by CRLF. For HEAD the server leaves out the body.
TAnswer Answer(int status, std::string_view body = {}, std::string_view headers = {});

// PEM files. Without them the server speaks plain HTTP.
struct TServerIdentity {
  std::string certificate_file;
  std::string key_file;
};

class TTestServer {
 public:
  // Runs on the server's threads, one for each connection, but never twice at once.
  using THandler = std::function<TAnswer(const TServedRequest&)>;

  explicit TTestServer(THandler handler, const TServerIdentity& identity = {});
  ~TTestServer();

  uint16_t Port() const;
  // "http://127.0.0.1:port" or "https://localhost:port", followed by the path.
  std::string Url(std::string_view path = "") const;
  std::vector<TServedRequest> Requests() const;
  // "GET /a" for each request so far.
  std::vector<std::string> RequestLines() const;

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace zorv

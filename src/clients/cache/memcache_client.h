#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "net/query.h"

namespace zorv {

struct TMemcacheOptions {
  std::string port = "11212";
  bool use_tls = false;
  std::chrono::milliseconds timeout{10000};
  bool login_required = false;
};

// The agent's key-value cache on the loopback interface, for one thread at a time. A service that is down or
// refuses gives false or nothing, and a LastError; an exchange that breaks off raises ESocketError.
class TZorvMemcacheClient {
 public:
  static constexpr int64_t kNoTtl = -1;

  explicit TZorvMemcacheClient(TMemcacheOptions options = {}) : options_(std::move(options)) {}

  bool Set(std::string_view key, std::string_view value, int64_t ttl = kNoTtl);
  std::optional<std::string> Get(std::string_view key);
  bool Exists(std::string_view key);
  bool Delete(std::string_view key) { return SendDelete(key) == 200; }
  // As Delete, but a key that was not there is no failure.
  bool Discard(std::string_view key);
  // Raises EConvertError when the service answers no number.
  int64_t Count();

  const TSecret& Token() const { return token_; }
  const std::string& LastError() const { return last_error_; }

 private:
  bool Connect();
  void Open();
  bool Login();
  // Nothing when there is no connection.
  std::optional<THttpResponse> Send(const char* method, const TQuery& query, std::string_view value = {});
  int SendDelete(std::string_view key);
  void ForgetRefusedToken(int status);
  // Logs the message as an error and keeps it as the last one.
  void ReportError(std::string message);

  TMemcacheOptions options_;
  std::optional<THttpClientSocket> client_;
  TSecret token_;
  std::string last_error_;
};

}  // namespace zorv

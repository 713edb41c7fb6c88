#include "clients/cache/memcache_client.h"

#include "clients/local/token_exchange.h"
#include "common/log.h"
#include "crypto/ca_bundle.h"
#include "crypto/random.h"
#include "platform/account.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr int kAttempts = 2;
constexpr char kCountKey[] = "_#ZMC_COUNT_";
constexpr std::chrono::milliseconds kKeepAlive{10000};
constexpr size_t kSecretLength = 20;

bool IsRefusal(int status) { return status == 401 || status == 403; }
bool IsConclusive(int status) { return status == 200 || status == 404; }

}  // namespace

bool TZorvMemcacheClient::Set(std::string_view key, std::string_view value, int64_t ttl) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::optional<THttpResponse> answer = Send("POST", {{"key", key}, {"ttl", ttl}}, value);
    if (!answer) continue;
    ForgetRefusedToken(answer->status);
    last_error_ = std::move(answer->content);
    if (answer->status == 200) return true;
  }
  return false;
}

std::optional<std::string> TZorvMemcacheClient::Get(std::string_view key) {
  DefaultLog().Log(sllDebug, "get %", key);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::optional<THttpResponse> answer = Send("GET", {{"key", key}});
    if (!answer) continue;
    if (answer->status == 200) return std::move(answer->content);
    ForgetRefusedToken(answer->status);
    if (answer->status != 404) ReportError(Format("Http Error getting %: %", key, answer->status));
    break;
  }
  return std::nullopt;
}

bool TZorvMemcacheClient::Exists(std::string_view key) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const std::optional<THttpResponse> answer = Send("HEAD", {{"key", key}});
    if (!answer) continue;
    if (IsConclusive(answer->status)) return answer->status == 200;
    ForgetRefusedToken(answer->status);
  }
  return false;
}

bool TZorvMemcacheClient::Discard(std::string_view key) { return IsConclusive(SendDelete(key)); }

int64_t TZorvMemcacheClient::Count() { return TextToInt64(Get(kCountKey).value_or("0")); }

int TZorvMemcacheClient::SendDelete(std::string_view key) {
  std::optional<THttpResponse> answer = Send("DELETE", {{"key", key}});
  if (!answer) return kHttpClientError;
  last_error_ = std::move(answer->content);
  return answer->status;
}

std::optional<THttpResponse> TZorvMemcacheClient::Send(const char* method, const TQuery& query,
                                                       std::string_view value) {
  if (!Connect()) return std::nullopt;
  return client_->Request({.method = method,
                           .address = query.AppendedTo("/"),
                           .keep_alive = kKeepAlive,
                           .content_type = "application/binary",
                           .content = std::string(value)});
}

bool TZorvMemcacheClient::Connect() {
  try {
    Open();
    if (options_.login_required && token_.Empty() && !Login()) {
      last_error_ = "Unable to get auth token";
      return false;
    }
    client_->Options().authorization = BearerAuthorization(token_.Reveal());
    return true;
  } catch (const EError& error) {
    client_.reset();
    DefaultLog().Log(sllError, "Unable to connect to memcache server: %", error.what());
    last_error_ = error.what();
    return false;
  }
}

void TZorvMemcacheClient::Open() {
  if (!client_) {
    const std::optional<uint16_t> port = ParseInteger<uint16_t>(options_.port);
    if (!port || !IsDigits(options_.port)) throw EError(Format("Invalid port %", options_.port));
    THttpClientOptions options{.redirect_max = 0};
    if (options_.timeout.count() > 0) options.timeout = options_.timeout;
    if (options_.use_tls) options.tls.ca_certificates_file = ExportSystemCertStoresToPem();
    client_.emplace(TUri{.scheme = options_.use_tls ? "https" : "http", .host = "127.0.0.1", .port = *port},
                    std::move(options));
  }
  client_->Open();
}

bool TZorvMemcacheClient::Login() {
  const TSecret secret(RandomPassword(kSecretLength));
  client_->Options().authorization = {};
  const TQuery query{{"user", GetCurrentUserSid()}, {"secret", secret.Reveal()}};
  const THttpResponse answer = client_->Request({.address = query.AppendedTo("/login")});
  if (answer.status != 200) return false;

  const std::string path(Trim(answer.content));
  if (path.empty()) {
    options_.login_required = false;
    return true;
  }
  try {
    if (!FileExists(path)) throw EError(Format("Token file % does not exist", path));
    token_ = TakeServiceTokenFile(path, secret);
    return true;
  } catch (const EError& error) {
    ReportError(error.what());
    return false;
  }
}

void TZorvMemcacheClient::ForgetRefusedToken(int status) {
  if (!IsRefusal(status)) return;
  token_ = {};
  ReportError("Unauthorized");
}

void TZorvMemcacheClient::ReportError(std::string message) {
  DefaultLog().Log(sllError, "%", message);
  last_error_ = std::move(message);
}

}  // namespace zorv

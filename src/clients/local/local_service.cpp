#include "clients/local/local_service.h"

#include <mutex>

#include "base/encoding.h"
#include "base/json_text.h"
#include "base/owners.h"
#include "base/unicode.h"
#include "clients/exchange.h"
#include "clients/local/token_exchange.h"
#include "common/log.h"
#include "common/settings.h"
#include "crypto/random.h"
#include "download/http/http_context.h"
#include "download/http/responses.h"
#include "platform/account.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr char kTokenAction[] = "localtoken";
constexpr char kLoginAction[] = "login";
constexpr size_t kSecretLength = 64;

std::string ServiceCertificate(const TZorvSettings& settings) {
  std::string path = JoinPath({settings.public_dir, "localservice.crt"});
  if (!FileExists(path)) throw EZorvException(Format("Missing local service certificate %", path));
  return path;
}

void Connect(THttpClientSocket& client, const TLocalRequest& request) {
  const TZorvSettings settings = ZorvSettings();
  const TUri service =
      ParseUrl(Format("%://127.0.0.1:%", settings.disable_tls ? "http" : "https", settings.zorvservice_port));
  THttpClientOptions options = HttpClientOptionsFor(
      service, {.server_ca_bundle = settings.disable_tls ? "" : ServiceCertificate(settings),
                .timeout = request.timeout.count() > 0 ? request.timeout
                                                       : std::chrono::seconds(settings.zorvservice_timeout),
                .on_authorization = request.on_authorize});
  options.redirect_max = 0;
  options.authorization = request.token.Empty() ? BasicAuthorization(request.user, request.password.Reveal())
                                                : BearerAuthorization(request.token.Reveal());
  client.Reset(service, std::move(options));
  client.Open();
}

std::string_view LoggedPart(std::string_view action, std::string_view content) {
  return TextInList(action, {kTokenAction, kLoginAction}) ? "" : FirstCodePoints(content, 255);
}

TSecret TokenOf(const TJsonObject& answer, const TSecret& secret) {
  if (const TJson* member = answer.FindIgnoreCase("token_filepath")) {
    const std::string path = member->AsText();
    if (FileExists(path) && FileStatus(path).value_or(TFileStatus()).size > 0)
      return TakeServiceTokenFile(path, secret);
  } else if (const TJson* text = answer.FindIgnoreCase("token")) {
    const std::string encrypted = FromBase64(text->AsText()).value_or("");
    if (!encrypted.empty()) return DecryptServiceToken(encrypted, secret);
  }
  throw EError("Invalid service response for GetLocalServiceToken, no token.");
}

TLocalLogin ExchangeToken(const char* action, const std::string& user, const TSecret& password) {
  // The service may name the same file to every caller.
  static TImmortal<std::mutex> one_at_a_time;
  const std::lock_guard lock(*one_at_a_time);

  const TSecret secret(RandomPassword(kSecretLength));
  TLocalRequest request{.action = action, .user = user, .password = password};
  const TScopeExit wipe([&] { Wipe(request.body); });
  request.body = JsonToText(TJsonObject{{"secret", secret.Reveal()}});
  const TJson answer = TryParseJson(ZORVLocalGet(request).content).value_or(TJson());

  TLocalLogin login{TokenOf(answer.Members(), secret)};
  if (const TJson* groups = answer.Members().FindIgnoreCase("groups")) {
    for (const TJson& group : groups->Items()) login.groups.push_back(group.AsText());
  }
  return login;
}

}  // namespace

THttpResponse ZORVLocalGet(const TLocalRequest& request) {
  RefuseLineBreaks("action", request.action);
  RefuseLineBreaks("token", request.token.Reveal());
  TLogFamily& log = DefaultLog();
  const TLogScope scope(log, "ZORVLocalGet % timeoutMS %", request.action, request.timeout.count());
  THttpClientSocket client;
  Connect(client, request);
  const TScopeExit leave([&] { log.Log(sllDebug, "Free client %", client.Server().Authority()); });
  log.Log(sllDebug, "Socket opened");

  THttpRequest http{.method = request.body.empty() ? "GET" : "POST",
                    .address = request.action,
                    .content_type = kJsonContentType,
                    .content = request.body};
  if (request.cookies)
    http.headers = request.cookies->GetCookieHeader(UrlOf(client.Server(), request.action));
  AddAcceptLanguage(http.headers);
  log.Log(sllDebug, "Get %", request.action);
  THttpResponse response = RequestOrClientError(client, std::move(http));
  log.Log(sllDebug, "Result: % % %", request.action, response.status,
          LoggedPart(request.action, response.content));

  log.Log(sllDebug, "Check Http status");
  RaiseForStatus(response);
  log.Log(sllDebug, "Set cookies");
  if (request.cookies) request.cookies->MergeCookies(response);
  log.Log(sllDebug, "Done OK");
  return response;
}

TSecret GetLocalServiceToken() { return ExchangeToken(kTokenAction, GetCurrentUserLogin(), {}).token; }

TLocalLogin LocalServiceLogin(const std::string& user, const TSecret& password) {
  return ExchangeToken(kLoginAction, user, password);
}

}  // namespace zorv

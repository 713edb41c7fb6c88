#include "clients/server/json_requests.h"

#include "base/json_text.h"
#include "common/log.h"
#include "crypto/canonical_json.h"
#include "download/http/responses.h"

namespace zorv {
namespace {

TJson Parsed(std::string_view content) { return TryParseJson(content).value_or(TJson()); }

TJsonAnswer AnswerOf(THttpResponse response) { return {ContentAsJson(response), std::move(response)}; }

}  // namespace

TJson ContentAsJson(const THttpResponse& response) { return Parsed(response.content); }

std::string JsonGet(TZorvServer& server, std::string action, TQuery query, std::string method) {
  THttpResponse response = server.HttpRequest({std::move(action), std::move(query), std::move(method)});
  RaiseForStatus(response);
  return std::move(response.content);
}

TJson JsonGetSO(TZorvServer& server, std::string action, TQuery query, std::string method) {
  return Parsed(JsonGet(server, std::move(action), std::move(query), std::move(method)));
}

std::string JsonPost(TZorvServer& server, std::string action, TQuery query, std::string json,
                     std::string method) {
  const TServerRequest request{.action = std::move(action),
                               .query = std::move(query),
                               .method = std::move(method),
                               .content = std::move(json),
                               .raise_on_error = true};
  return server.HttpRequestMultipart(request).content;
}

TJson JsonPostSO(TZorvServer& server, std::string action, TQuery query, const TJson& tree,
                 std::string method) {
  return Parsed(JsonPost(server, std::move(action), std::move(query), EscapeNonAscii(JsonToText(tree)),
                         std::move(method)));
}

std::string JsonDelete(TZorvServer& server, std::string action, TQuery query) {
  return JsonDeleteDV(server, std::move(action), std::move(query)).response.content;
}

TJson JsonDeleteSO(TZorvServer& server, std::string action, TQuery query) {
  return JsonDeleteDV(server, std::move(action), std::move(query)).document;
}

TJsonAnswer::operator bool() const { return !document.IsNull() && !IsClientErrorStatus(response.status); }

TJsonAnswer JsonGetDV(TZorvServer& server, const TServerRequest& request) {
  const TLogScope scope(DefaultLog(), "TZorvServer.JsonGetDV %", request.action);
  try {
    return AnswerOf(server.HttpRequest(request));
  } catch (const EError& error) {
    return {.response = HttpClientErrorResponse(server.GetBaseURL(), error)};
  }
}

TJsonAnswer JsonPostDV(TZorvServer& server, std::string action, TQuery query, const TJson& document,
                       std::string method) {
  return AnswerOf(server.HttpRequestMultipart({.action = std::move(action),
                                               .query = std::move(query),
                                               .method = std::move(method),
                                               .content = JsonToText(document)}));
}

TJsonAnswer JsonDeleteDV(TZorvServer& server, std::string action, TQuery query) {
  THttpResponse response = server.HttpRequest({std::move(action), std::move(query), "DELETE"});
  RaiseForStatus(response);
  return AnswerOf(std::move(response));
}

}  // namespace zorv

#include "download/http/responses.h"

#include "base/format.h"
#include "base/json_text.h"
#include "download/http/html_text.h"

namespace zorv {

THttpResponse HttpClientErrorResponse(std::string_view url, const std::exception& error) {
  THttpResponse response{
      .url = std::string(url), .status = 400, .content = Format("Http client error: %", error.what())};
  response.content_length = std::ssize(response.content);
  return response;
}

std::string HttpErrorMessage(const THttpResponse& response) {
  return Format("Error % (%): % for url: %", HttpReasonPhrase(response.status), response.status,
                HtmlToText(response.content), MaskUrlPassword(response.url));
}

void RaiseForStatus(const THttpResponse& response) {
  if (IsClientErrorStatus(response.status))
    throw EHTTPException("Client " + HttpErrorMessage(response), response);
  if (response.status / 100 == 5) throw EHTTPException("Server " + HttpErrorMessage(response), response);
}

bool HttpResponseIsJson(const THttpResponse& response) {
  return response.ContentType() == "application/json";
}

TJson HttpResponseJson(const THttpResponse& response) {
  return HttpResponseIsJson(response) ? TryParseJson(response.content).value_or(TJson()) : TJson();
}

}  // namespace zorv

// What callers make of an HTTP answer.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "net/http_message.h"

namespace zorv {

// An answer with an error status.
class EHTTPException : public EError {
 public:
  EHTTPException(const std::string& message, THttpResponse response)
      : EError(message), response_(std::make_shared<const THttpResponse>(std::move(response))) {}

  const THttpResponse& Response() const { return *response_; }

 private:
  std::shared_ptr<const THttpResponse> response_;
};

// From 400 to 499, or no answer at all.
constexpr bool IsClientErrorStatus(int status) { return status / 100 == 4 || status == kHttpClientError; }

// A status of 400 that stands for a request which could not be made.
THttpResponse HttpClientErrorResponse(std::string_view url, const std::exception& error);

std::string HttpErrorMessage(const THttpResponse& response);
// Raises EHTTPException for the statuses of client and server errors.
void RaiseForStatus(const THttpResponse& response);

// Only a content type without parameters counts.
bool HttpResponseIsJson(const THttpResponse& response);
// Null for any other type, and for a content that does not parse.
TJson HttpResponseJson(const THttpResponse& response);

}  // namespace zorv

// The agent's local service, on the loopback port of the process-wide settings. Any thread may call it.
#pragma once

#include <chrono>
#include <string>

#include "download/http/cookies.h"
#include "net/http_client.h"

namespace zorv {

struct TLocalRequest {
  std::string action;
  std::string body;  // JSON, for a POST; without one the request is a GET
  TSecret token;     // with one, the user and the password are not sent
  std::string user;
  TSecret password;
  std::chrono::milliseconds timeout{0};  // below 1: that of the settings
  TOnHttpAuthorize on_authorize;
  TZorvCookieManager* cookies = nullptr;
};

// Raises ESocketError when there is no connection to be had, and EHTTPException for an error status.
THttpResponse ZORVLocalGet(const TLocalRequest& request);

struct TLocalLogin {
  TSecret token;
  TStrings groups;
};

// The token of the account that the process runs as.
TSecret GetLocalServiceToken();
TLocalLogin LocalServiceLogin(const std::string& user, const TSecret& password);

}  // namespace zorv

// Requests that open a connection, use it once and close it. An error status is an answer, and raises
// nothing.
#pragma once

#include <string>
#include <string_view>

#include "download/http/http_context.h"

namespace zorv {

// The method is GET, HEAD or DELETE. Without extra header lines, a Referer is sent. It also reads "file:"
// URLs.
THttpResponse HttpGetRequest(std::string_view url, const THttpSettings& settings = {},
                             std::string_view method = "GET", std::string_view extra_headers = {});

struct THttpPost {
  std::string method = "POST";
  std::string content;
  std::string content_type;
  std::string user;  // empty: the URL's own
  TSecret password;
  std::string extra_headers;
  TZorvCookieManager* cookies = nullptr;  // none: the session's
};

THttpResponse HttpPostRequest(std::string_view url, THttpPost post, const THttpSettings& settings = {});

struct TProbeResult {
  // False only for client errors: a server that fails is still there.
  explicit operator bool() const;

  THttpResponse response;
};

// Asks with HEAD whether the URL answers.
TProbeResult ZorvWget_Try(std::string_view url, const THttpSettings& settings = {});

}  // namespace zorv

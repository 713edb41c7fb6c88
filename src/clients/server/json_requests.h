// Requests to the management server whose bodies are JSON.
#pragma once

#include <string>

#include "clients/server/server.h"

namespace zorv {

// Whether the server's answer says "success": true.
inline bool SaysSuccess(const TJson& answer) { return answer["success"].AsBoolean().value_or(false); }

// The content, whatever type it claims to have; null when it is no JSON.
TJson ContentAsJson(const THttpResponse& response);

// These raise EHTTPException for an error status. The plain forms give the content, the "SO" forms its JSON.
std::string JsonGet(TZorvServer& server, std::string action, TQuery query = {}, std::string method = "GET");
TJson JsonGetSO(TZorvServer& server, std::string action, TQuery query = {}, std::string method = "GET");
std::string JsonPost(TZorvServer& server, std::string action, TQuery query, std::string json,
                     std::string method = "POST");
TJson JsonPostSO(TZorvServer& server, std::string action, TQuery query, const TJson& tree,
                 std::string method = "POST");
std::string JsonDelete(TZorvServer& server, std::string action, TQuery query = {});
TJson JsonDeleteSO(TZorvServer& server, std::string action, TQuery query = {});

struct TJsonAnswer {
  // JSON without a client error. A server error counts, since its "success" tells the rest.
  explicit operator bool() const;

  TJson document;
  THttpResponse response;
};

// Never raises.
TJsonAnswer JsonGetDV(TZorvServer& server, const TServerRequest& request);
// Raises only when the server cannot be reached.
TJsonAnswer JsonPostDV(TZorvServer& server, std::string action, TQuery query, const TJson& document,
                       std::string method = "POST");
// Raises as JsonDelete does.
TJsonAnswer JsonDeleteDV(TZorvServer& server, std::string action, TQuery query = {});

}  // namespace zorv

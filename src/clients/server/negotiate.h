// HTTP Negotiate with Kerberos, on both sides.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "net/security_context.h"

namespace zorv {

bool OffersNegotiate(const THttpResponse& response);

// Repeats a request with our tokens for as long as the server challenges them, and leaves the last answer in
// `response`. Raises ESecurityError when there is no ticket to be had.
void AnswerNegotiate(THttpClientSocket& client, THttpRequest request, THttpResponse& response,
                     const TSecurityOptions& credentials);

struct TNegotiateAnswer {
  std::string user;    // "DOMAIN\user"
  std::string header;  // "WWW-Authenticate: Negotiate ..."
};

// The server's step for a request's header lines. Nothing unless they hold a Kerberos token that is accepted
// at once.
std::optional<TNegotiateAnswer> AcceptNegotiateHeaders(std::string_view header_lines,
                                                       const std::string& keytab_path);

}  // namespace zorv

// What the clients' HTTP exchanges have in common.
#pragma once

#include <string>
#include <string_view>

#include "net/http_client.h"

namespace zorv {

inline constexpr char kJsonContentType[] = "application/json";

// Raises "Invalid line break in the <what>".
void RefuseLineBreaks(std::string_view what, std::string_view text);

// The URL of a path and query on that server.
std::string UrlOf(const TUri& server, std::string_view address);

// An exchange that breaks down gives status 666, with the reason as its content.
THttpResponse RequestOrClientError(THttpClientSocket& client, THttpRequest request);

}  // namespace zorv

#include "clients/exchange.h"

#include "base/format.h"

namespace zorv {

void RefuseLineBreaks(std::string_view what, std::string_view text) {
  if (text.find_first_of("\r\n") != text.npos) throw EError(Format("Invalid line break in the %", what));
}

std::string UrlOf(const TUri& server, std::string_view address) {
  return Format(address.starts_with('/') ? "%%" : "%/%", server.Origin(), address);
}

THttpResponse RequestOrClientError(THttpClientSocket& client, THttpRequest request) {
  std::string url = UrlOf(client.Server(), request.address);
  try {
    return client.Request(std::move(request));
  } catch (const ESocketError& error) {
    const std::string reason = error.what();
    return {.url = std::move(url),
            .status = kHttpClientError,
            .content = reason,
            .content_length = std::ssize(reason)};
  }
}

}  // namespace zorv

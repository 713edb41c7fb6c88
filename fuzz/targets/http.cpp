/*
 * Fuzzes the HTTP reader, the cookie store and the HTML converter. The first needs a real socket,
 * so a loopback listener sends it the input; the other two take the bytes directly.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "download/http/cookies.h"
#include "download/http/html_text.h"
#include "net/http_reader.h"
#include "net/socket.h"
#include "target.h"

namespace zorv {

namespace {

// A loopback port that stays open until the process ends.
class TAnswerer {
 public:
  TAnswerer() {
    socklen_t size = sizeof address_;
    auto* address = reinterpret_cast<sockaddr*>(&address_);
    // The port was left at zero, so bind picks a free one and getsockname writes it into address_
    // for Answer.
    if (bind(listener_, address, size) || listen(listener_, 1) || getsockname(listener_, address, &size)) {
      std::abort();
    }
  }

  // Leaves the client with these bytes to read, and then the end of the stream.
  void Answer(TSocket& client, std::string_view bytes) const {
    // The listen queue completes this connection before accept is called.
    client.Connect("127.0.0.1", ntohs(address_.sin_port));
    const int connection = accept(listener_, nullptr, nullptr);
    // The client reads only after Answer returns, on the same thread, so a send that blocked on a
    // full buffer would never end.
    if (send(connection, bytes.data(), bytes.size(), MSG_DONTWAIT) < 0) std::abort();
    close(connection);
  }

 private:
  int listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address_{.sin_family = AF_INET, .sin_addr = {htonl(INADDR_LOOPBACK)}};
};

}  // namespace

ZORV_FUZZ(http) {
  static const TAnswerer answerer;
  TSocket client;
  answerer.Answer(client, input);
  std::string buffer;
  THttpReader reader(client, buffer);
  reader.ReadHead(false);
  while (!reader.ReadBody().empty()) continue;
}

ZORV_FUZZ(cookies) {
  TZorvCookieManager cookies;
  cookies.MergeCookies("https://host.test/a/b", input);
  cookies.GetCookieHeader("https://host.test/a/c");
  cookies.PurgeExpired();
  cookies.ToDoc();
}

ZORV_FUZZ(html) { HtmlToText(input); }

}  // namespace zorv

#include "net/socket_options.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace zorv {

void KeepSocketFromChildren(intptr_t socket) { fcntl(static_cast<int>(socket), F_SETFD, FD_CLOEXEC); }

void AllowPromptRebind(intptr_t socket) {
  const int on = 1;
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

void EnableTcpKeepAlive(intptr_t socket, std::chrono::seconds idle) {
  const int on = 1;
  const int seconds = static_cast<int>(idle.count());
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  setsockopt(static_cast<int>(socket), IPPROTO_TCP, TCP_KEEPIDLE, &seconds, sizeof seconds);
}

bool BoundSocketsHearBroadcasts() { return false; }

}  // namespace zorv

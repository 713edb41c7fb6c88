#include "net/socket_options.h"

#include <winsock2.h>

#include <mstcpip.h>

namespace zorv {

void KeepSocketFromChildren(intptr_t socket) {
  SetHandleInformation(reinterpret_cast<HANDLE>(socket), HANDLE_FLAG_INHERIT, 0);
}

// That is the default here, where SO_REUSEADDR would let two programs listen on one port.
void AllowPromptRebind(intptr_t) {}

void EnableTcpKeepAlive(intptr_t socket, std::chrono::seconds idle) {
  tcp_keepalive values{
      .onoff = 1, .keepalivetime = static_cast<ULONG>(idle.count() * 1000), .keepaliveinterval = 1000};
  DWORD returned = 0;
  WSAIoctl(static_cast<SOCKET>(socket), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned,
           nullptr, nullptr);
}

bool BoundSocketsHearBroadcasts() { return true; }

}  // namespace zorv

// What each system sets in its own way. Failures are ignored: the socket works without.
#pragma once

#include <chrono>
#include <cstdint>

namespace zorv {

// A child that inherited the socket would keep its connection open.
void KeepSocketFromChildren(intptr_t socket);

// A port whose last connections still linger can be bound again, but never one that is listened on.
void AllowPromptRebind(intptr_t socket);

// Probes the connection once it has been silent for that long.
void EnableTcpKeepAlive(intptr_t socket, std::chrono::seconds idle);

// Whether a UDP socket that is bound to an interface's address also receives its network's broadcasts.
bool BoundSocketsHearBroadcasts();

}  // namespace zorv

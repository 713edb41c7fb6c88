// Service records, through the system's resolver.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "net/udp_socket.h"

namespace zorv {

// "host:port" for each SRV record, in the order received; none when the look-up fails. A name server
// replaces the system's. It must have an IPv4 address, and Windows always asks it on port 53.
// The time-out is for each server: when the resolver stays silent, the machine's servers are asked in turn.
TStrings DnsServices(const std::string& name, std::chrono::milliseconds timeout,
                     const std::optional<TUdpAddress>& name_server = {});

// The DNS domains that this machine belongs to or searches, its own first.
TStrings MachineDnsDomains();

namespace detail {

// Waits for as long as the system sees fit.
TStrings QueryServices(const std::string& name, const std::optional<TUdpAddress>& name_server);
// Those with an IPv4 address.
std::vector<TUdpAddress> MachineNameServers();

}  // namespace detail

}  // namespace zorv

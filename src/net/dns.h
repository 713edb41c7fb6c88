// Service records, through the system's resolver.
#pragma once

#include <optional>
#include <string>

#include "base/text.h"
#include "net/udp_socket.h"

namespace zorv {

// "host:port" for each SRV record, in the order received; none when the look-up fails. A name server
// replaces the system's. It must have an IPv4 address, and Windows always asks it on port 53.
TStrings DnsServices(const std::string& name, const std::optional<TUdpAddress>& name_server = {});

// The DNS domains that this machine belongs to or searches, its own first.
TStrings MachineDnsDomains();

}  // namespace zorv

#pragma once

#include <string>

namespace zorv {

// The address from which this machine would reach a host, given by name or number; empty when it would not.
// Nothing is sent to the host.
std::string GetLocalIpAddress(const std::string& remote);

}  // namespace zorv

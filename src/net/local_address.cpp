#include "net/local_address.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

namespace zorv {

std::string GetLocalIpAddress(const std::string& remote) {
  using boost::asio::ip::udp;
  if (remote.empty()) return {};
  boost::asio::io_context context(1);
  boost::system::error_code error;
  std::string address;
  // The port does not matter to the route. IPv4 is preferred.
  for (const auto& found : udp::resolver(context).resolve(remote, "9", error)) {
    udp::socket probe(context);
    if (probe.connect(found.endpoint(), error)) continue;
    const udp::endpoint local = probe.local_endpoint(error);
    if (error) continue;
    if (local.address().is_v4()) return local.address().to_string();
    if (address.empty()) address = local.address().to_string();
  }
  return address;
}

}  // namespace zorv

// The machine's network adapters, without the loopback one. The list is read once and kept until it is
// flushed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/enum_set.h"

namespace zorv {

// Python and the peers see these numbers.
enum TMacAddressKind : uint8_t {
  makUndefined,
  makEthernet,
  makWifi,
  makTunnel,
  makPpp,
  makCellular,
  makSoftware
};

enum TMacAddressFilterOption {
  mafUpOnly,
  mafEthernetOnly,
  mafLocalOnly,  // Ethernet or Wi-Fi
  mafRequireBroadcast,
  mafIgnoreGateway,
  mafIgnoreKind,
  mafIgnoreSpeed
};
using TMacAddressFilter = TEnumSet<TMacAddressFilterOption>;

enum TIPAddress {
  tiaAny,
  tiaIPv4,
  tiaIPv6,
  tiaIPv4Public,
  tiaIPv4Private,
  tiaIPv4Dhcp,
  tiaIPv4DhcpPublic,
  tiaIPv4DhcpPrivate
};

// An IPv4 address as a number has its first byte highest: 10.0.0.1 is 0x0A000001.
std::string Ip4ToText(uint32_t address);

struct TAdapterAddress {
  uint32_t Netmask() const;
  // 0 in a network of one or two addresses.
  uint32_t Broadcast() const;

  uint32_t ip = 0;
  int prefix_length = 0;
  bool leased = false;  // from a DHCP server
};

struct TMacAddress {
  // Those of the first address; empty when there is none.
  std::string Ip() const;
  std::string Netmask() const;
  std::string Broadcast() const;

  std::string name;           // on Windows, the description of the device
  std::string adapter_name;   // on Windows, a GUID
  std::string friendly_name;  // on Windows, as in "Ethernet 2"
  std::string address;        // "aa:bb:cc:dd:ee:ff"; empty when it has none
  std::vector<TAdapterAddress> addresses;
  std::string gateway;
  std::string dhcp;  // these three are known on Windows only
  std::string dns;   // joined with ","
  std::string dns_suffix;
  uint32_t ifindex = 0;
  uint32_t mtu = 0;
  uint32_t speed = 0;  // Mbit/s; 0 when unknown
  TMacAddressKind kind = makUndefined;
  bool up = false;
};

// In the system's order.
std::vector<TMacAddress> GetMacAddresses(bool up_and_down = false);
void FlushNetAddressCaches();

// By any of its three names, without regard to case.
std::optional<TMacAddress> MacAddressOfInterface(std::string_view name, bool up_and_down = false);

bool PassesFilter(const TMacAddress& adapter, TMacAddressFilter filter);
// Of those that pass: one that is up, then one with a gateway, then Ethernet before Wi-Fi, then the fastest.
std::optional<TMacAddress> MainMacAddress(TMacAddressFilter filter,
                                          std::span<const TMacAddress> adapters = GetMacAddresses(true));

// IPv4 addresses only, whatever the kind.
std::vector<std::string> GetIPAddresses(TIPAddress kind,
                                        std::span<const TMacAddress> adapters = GetMacAddresses());

namespace detail {

std::vector<TMacAddress> ReadAdapters();
std::string HardwareAddressText(std::string_view bytes);

}  // namespace detail
}  // namespace zorv

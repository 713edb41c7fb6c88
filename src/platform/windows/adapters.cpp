#include "platform/adapters.h"

#include <winsock2.h>

#include "platform/windows/win32.h"

// It needs winsock2.h first.
#include <iphlpapi.h>

#include "base/bytes.h"
#include "base/text.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

// 0 for any other family.
uint32_t Ip4Of(const SOCKET_ADDRESS& address) {
  if (address.iSockaddrLength <= 0 || !address.lpSockaddr || address.lpSockaddr->sa_family != AF_INET)
    return 0;
  return ntohl(reinterpret_cast<const sockaddr_in*>(address.lpSockaddr)->sin_addr.s_addr);
}

template <class Node>
TStrings Ip4Texts(const Node* list) {
  TStrings texts;
  for (; list; list = list->Next) {
    if (const uint32_t ip = Ip4Of(list->Address)) texts.push_back(Ip4ToText(ip));
  }
  return texts;
}

std::string TextOrEmpty(const wchar_t* text) { return text ? FromWide(text) : ""; }

TMacAddressKind KindOfType(IFTYPE type) {
  constexpr IFTYPE kWimax = 237, kGsm = 243, kCdma = 244;
  switch (type) {
    case IF_TYPE_ETHERNET_CSMACD: return makEthernet;
    case IF_TYPE_IEEE80211: return makWifi;
    case IF_TYPE_TUNNEL: return makTunnel;
    case IF_TYPE_PPP: return makPpp;
    case kWimax:
    case kGsm:
    case kCdma: return makCellular;
    case IF_TYPE_PROP_VIRTUAL: return makSoftware;
    default: return makUndefined;
  }
}

TMacAddress ReadAdapter(const IP_ADAPTER_ADDRESSES& source) {
  const ULONG64 speed = source.TransmitLinkSpeed;
  TMacAddress adapter{.name = TextOrEmpty(source.Description),
                      .adapter_name = source.AdapterName,
                      .friendly_name = TextOrEmpty(source.FriendlyName),
                      .address = detail::HardwareAddressText(
                          ViewOfBytes(source.PhysicalAddress, source.PhysicalAddressLength)),
                      .gateway = JoinFirstStrings(Ip4Texts(source.FirstGatewayAddress), 1),
                      .dns = StrJoin(Ip4Texts(source.FirstDnsServerAddress), ","),
                      .dns_suffix = TextOrEmpty(source.DnsSuffix),
                      .ifindex = source.IfIndex ? source.IfIndex : source.Ipv6IfIndex,
                      .mtu = source.Mtu,
                      .speed = speed == UINT64_MAX ? 0 : static_cast<uint32_t>(speed / 1'000'000),
                      .kind = KindOfType(source.IfType),
                      .up = source.OperStatus == IfOperStatusUp};
  if (const uint32_t server = Ip4Of(source.Dhcpv4Server)) adapter.dhcp = Ip4ToText(server);
  for (const auto* node = source.FirstUnicastAddress; node; node = node->Next) {
    if (const uint32_t ip = Ip4Of(node->Address)) {
      adapter.addresses.push_back({ip, node->OnLinkPrefixLength, node->PrefixOrigin == IpPrefixOriginDhcp});
    }
  }
  return adapter;
}

}  // namespace

std::vector<TMacAddress> detail::ReadAdapters() {
  constexpr ULONG kFlags = GAA_FLAG_INCLUDE_GATEWAYS | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST;
  std::vector<IP_ADAPTER_ADDRESSES> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (ULONG size = 16 << 10; result == ERROR_BUFFER_OVERFLOW;) {
    buffer.resize(size / sizeof(IP_ADAPTER_ADDRESSES) + 1);
    result = GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, buffer.data(), &size);
  }
  if (result == ERROR_NO_DATA) return {};
  if (result != NO_ERROR) throw ESystemError("Unable to list the network adapters", result);
  std::vector<TMacAddress> adapters;
  for (const IP_ADAPTER_ADDRESSES* node = buffer.data(); node; node = node->Next) {
    if (node->IfType != IF_TYPE_SOFTWARE_LOOPBACK) adapters.push_back(ReadAdapter(*node));
  }
  return adapters;
}

}  // namespace zorv

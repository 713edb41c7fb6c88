// Asks the kernel through sockets: unlike /sys, they answer for the caller's own network namespace.
#include "platform/adapters.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <sys/ioctl.h>
#include <unistd.h>

// These need the C library's headers first.
#include <linux/ethtool.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>

#include <map>

#include "base/bytes.h"
#include "base/text.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

constexpr char kReadingAction[] = "Unable to list the network adapters";

class TSocketDescriptor {
 public:
  TSocketDescriptor(int family, int type) : descriptor_(socket(family, type | SOCK_CLOEXEC, 0)) {}
  TSocketDescriptor(const TSocketDescriptor&) = delete;
  TSocketDescriptor& operator=(const TSocketDescriptor&) = delete;
  ~TSocketDescriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }

  int Get() const { return descriptor_; }

 private:
  int descriptor_;
};

// Zero where the bytes run out.
template <class T>
T AsPlain(std::string_view bytes) {
  T value{};
  bytes.copy(reinterpret_cast<char*>(&value), sizeof value);
  return value;
}

using TAttributes = std::map<int, std::string_view>;

TAttributes SplitAttributes(std::string_view bytes) {
  TAttributes attributes;
  for (TByteReader reader(bytes); reader.Remaining() >= sizeof(rtattr);) {
    const auto header = AsPlain<rtattr>(reader.Read(sizeof(rtattr)));
    attributes[header.rta_type] = reader.Read(header.rta_len - sizeof header);
    reader.Skip(std::min<size_t>(-header.rta_len & 3, reader.Remaining()));
  }
  return attributes;
}

// Calls visit(header, attributes) for each row of one of the kernel's routing tables.
template <class Header, class Visit>
void ForEachRow(uint16_t request_type, uint8_t family, Visit visit) {
  const TSocketDescriptor kernel(AF_NETLINK, SOCK_RAW);
  struct {
    nlmsghdr header;
    rtgenmsg body;
  } request{{sizeof request, request_type, NLM_F_REQUEST | NLM_F_DUMP}, {family}};
  if (kernel.Get() < 0 || send(kernel.Get(), &request, sizeof request, 0) < 0)
    throw ESystemError(kReadingAction);
  for (std::string buffer(1 << 16, '\0');;) {
    const ssize_t size = TEMP_FAILURE_RETRY(recv(kernel.Get(), buffer.data(), buffer.size(), 0));
    if (size <= 0) throw ESystemError(kReadingAction);
    for (TByteReader reader(ViewOfBytes(buffer.data(), size)); !reader.AtEnd();) {
      const auto header = AsPlain<nlmsghdr>(reader.Read(sizeof(nlmsghdr)));
      if (header.nlmsg_type == NLMSG_DONE) return;
      const std::string_view row = reader.Read(NLMSG_ALIGN(header.nlmsg_len) - sizeof header);
      if (header.nlmsg_type == NLMSG_ERROR) throw ESystemError(kReadingAction, -AsPlain<int>(row));
      visit(AsPlain<Header>(row), SplitAttributes(row.substr(sizeof(Header))));
    }
  }
}

bool AskDriver(const std::string& name, unsigned long question, void* answer) {
  ifreq request{};
  name.copy(request.ifr_name, IFNAMSIZ - 1);
  request.ifr_data = static_cast<char*>(answer);
  return ioctl(TSocketDescriptor(AF_INET, SOCK_DGRAM).Get(), question, &request) == 0;
}

uint32_t LinkSpeed(const std::string& name) {
  ethtool_cmd settings{.cmd = ETHTOOL_GSET};
  const uint32_t speed = AskDriver(name, SIOCETHTOOL, &settings) ? ethtool_cmd_speed(&settings) : 0;
  return speed == static_cast<uint32_t>(SPEED_UNKNOWN) ? 0 : speed;
}

TMacAddressKind KindOfLink(const std::string& name, int hardware) {
  constexpr unsigned long kGetWirelessName = 0x8B01;
  switch (hardware) {
    case ARPHRD_ETHER: return AskDriver(name, kGetWirelessName, nullptr) ? makWifi : makEthernet;
    case ARPHRD_PPP: return makPpp;
    case ARPHRD_RAWIP: return makCellular;
    case ARPHRD_NONE:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE: return makTunnel;
    default: return makUndefined;
  }
}

}  // namespace

std::vector<TMacAddress> detail::ReadAdapters() {
  std::map<uint32_t, TMacAddress> by_index;
  ForEachRow<ifinfomsg>(RTM_GETLINK, AF_UNSPEC, [&](const ifinfomsg& link, TAttributes attributes) {
    if (link.ifi_flags & IFF_LOOPBACK) return;
    const std::string name(UpToZero(attributes[IFLA_IFNAME]));
    by_index[link.ifi_index] = {.name = name,
                                .adapter_name = name,
                                .friendly_name = name,
                                .address = HardwareAddressText(attributes[IFLA_ADDRESS]),
                                .ifindex = static_cast<uint32_t>(link.ifi_index),
                                .mtu = AsPlain<uint32_t>(attributes[IFLA_MTU]),
                                .speed = LinkSpeed(name),
                                .kind = KindOfLink(name, link.ifi_type),
                                .up = (link.ifi_flags & IFF_RUNNING) != 0};
  });
  ForEachRow<ifaddrmsg>(RTM_GETADDR, AF_INET, [&](const ifaddrmsg& address, TAttributes attributes) {
    const auto owner = by_index.find(address.ifa_index);
    if (owner == by_index.end() || address.ifa_family != AF_INET) return;
    owner->second.addresses.push_back({ntohl(AsPlain<uint32_t>(attributes[IFA_LOCAL])), address.ifa_prefixlen,
                                       !(address.ifa_flags & IFA_F_PERMANENT)});
  });
  ForEachRow<rtmsg>(RTM_GETROUTE, AF_INET, [&](const rtmsg& route, TAttributes attributes) {
    const auto owner = by_index.find(AsPlain<uint32_t>(attributes[RTA_OIF]));
    if (owner == by_index.end() || !owner->second.gateway.empty()) return;
    if (route.rtm_family == AF_INET && route.rtm_dst_len == 0 && attributes.contains(RTA_GATEWAY)) {
      owner->second.gateway = Ip4ToText(ntohl(AsPlain<uint32_t>(attributes[RTA_GATEWAY])));
    }
  });
  std::vector<TMacAddress> adapters;
  adapters.reserve(by_index.size());
  for (auto& [index, adapter] : by_index) adapters.push_back(std::move(adapter));
  return adapters;
}

}  // namespace zorv

#include "base/format.h"
#include "module/functions.h"
#include "net/local_address.h"
#include "platform/adapters.h"

namespace zorv::py {
namespace {

PyRef AdapterToPy(const TMacAddress& adapter) {
  return MakeDict({{"adapter_name", adapter.adapter_name},
                   {"address", adapter.address},
                   {"broadcast", adapter.Broadcast()},
                   {"dhcp", adapter.dhcp},
                   {"dns", adapter.dns},
                   {"dns_suffix", adapter.dns_suffix},
                   {"friendly_name", adapter.friendly_name},
                   {"gateway", adapter.gateway},
                   {"ifindex", adapter.ifindex},
                   {"ip", adapter.Ip()},
                   {"kind", int{adapter.kind}},
                   {"mtu", adapter.mtu},
                   {"name", adapter.name},
                   {"netmask", adapter.Netmask()},
                   {"speed", adapter.speed}});
}

}  // namespace

PyRef GetMacAddresses(const TArguments& call) {
  bool up_and_down = false, flush_cache = true;
  call.Parse("|pp:get_mac_addresses(up_and_down: bool, flush_cache:bool=True) -> list[dict]",
             {"up_and_down", "flush_cache"}, up_and_down, flush_cache);
  if (flush_cache) FlushNetAddressCaches();
  return ListToPy(zorv::GetMacAddresses(up_and_down), AdapterToPy);
}

PyRef GetMainMacAddress(const TArguments& call) {
  std::string name;
  int filter = 0;
  bool up_and_down = false, flush_cache = true;
  call.Parse("|sipp:get_main_mac_address(interface_name: str, filter: int, flush_cache:bool=True) -> dict",
             {"interface_name", "filter", "up_and_down", "flush_cache"}, name, filter, up_and_down,
             flush_cache);
  if (flush_cache) FlushNetAddressCaches();
  const std::optional<TMacAddress> adapter = !name.empty()
                                                 ? MacAddressOfInterface(name, up_and_down)
                                                 : MainMacAddress(TMacAddressFilter::FromBits(filter & 0xFF));
  return adapter ? AdapterToPy(*adapter) : None();
}

PyRef GetIpAddresses(const TArguments& call) {
  int kind = tiaAny;
  call.Parse(
      "|i:get_ip_addresses(kind:int=0) -> list[str]\r\n  tiaAny  = 0\r\n  tiaIPv4 = 1\r\n  tiaIPv6 = 2\r\n  "
      "tiaIPv4Public  = 3\r\n  tiaIPv4Private = 4\r\n  tiaIPv4Dhcp    = 5\r\n  tiaIPv4DhcpPublic  = 6\r\n  "
      "tiaIPv4DhcpPrivate = 7",
      {"kind"}, kind);
  if (kind < tiaAny || kind > tiaIPv4DhcpPrivate) throw EError(Format("kind must be 0 to 7, not %", kind));
  return StringArrayToPy(GetIPAddresses(static_cast<TIPAddress>(kind)));
}

PyRef GetLocalIpAddress(const TArguments& call) {
  std::string remote;
  call.Parse("s:get_local_ip_address(remote: str)->str", {"remote"}, remote);
  return StringToPy(zorv::GetLocalIpAddress(remote));
}

}  // namespace zorv::py

#include "platform/adapters.h"

#include <mutex>
#include <tuple>

#include "base/encoding.h"
#include "base/format.h"
#include "base/owners.h"
#include "base/text.h"

namespace zorv {
namespace {

struct TAdapterCache {
  std::mutex mutex;
  std::optional<std::vector<TMacAddress>> adapters;
};

TAdapterCache& Cache() {
  static TImmortal<TAdapterCache> cache;
  return *cache;
}

// Private use, carriers' shared space, loopback and link-local.
constexpr TAdapterAddress kPrivateNetworks[] = {{0x0A000000, 8},  {0xAC100000, 12}, {0xC0A80000, 16},
                                                {0x64400000, 10}, {0x7F000000, 8},  {0xA9FE0000, 16}};

bool IsOfKind(const TAdapterAddress& address, TIPAddress kind) {
  const bool is_private = std::ranges::any_of(
      kPrivateNetworks, [&](const auto& network) { return (address.ip & network.Netmask()) == network.ip; });
  if (kind == tiaIPv6 || (kind >= tiaIPv4Dhcp && !address.leased)) return false;
  if (kind == tiaIPv4Public || kind == tiaIPv4DhcpPublic) return !is_private;
  if (kind == tiaIPv4Private || kind == tiaIPv4DhcpPrivate) return is_private;
  return true;
}

}  // namespace

std::string Ip4ToText(uint32_t address) {
  return Format("%.%.%.%", address >> 24, address >> 16 & 0xFF, address >> 8 & 0xFF, address & 0xFF);
}

uint32_t TAdapterAddress::Netmask() const {
  return prefix_length < 32 ? ~(UINT32_MAX >> prefix_length) : UINT32_MAX;
}
uint32_t TAdapterAddress::Broadcast() const { return prefix_length < 31 ? ip | ~Netmask() : 0; }

std::string TMacAddress::Ip() const { return addresses.empty() ? "" : Ip4ToText(addresses[0].ip); }
std::string TMacAddress::Netmask() const {
  return addresses.empty() ? "" : Ip4ToText(addresses[0].Netmask());
}
std::string TMacAddress::Broadcast() const {
  return addresses.empty() || addresses[0].Broadcast() == 0 ? "" : Ip4ToText(addresses[0].Broadcast());
}

std::vector<TMacAddress> GetMacAddresses(bool up_and_down) {
  TAdapterCache& cache = Cache();
  const std::lock_guard lock(cache.mutex);
  if (!cache.adapters) cache.adapters = detail::ReadAdapters();
  std::vector<TMacAddress> adapters = *cache.adapters;
  if (!up_and_down) std::erase_if(adapters, [](const TMacAddress& adapter) { return !adapter.up; });
  return adapters;
}

void FlushNetAddressCaches() {
  const std::lock_guard lock(Cache().mutex);
  Cache().adapters.reset();
}

std::optional<TMacAddress> MacAddressOfInterface(std::string_view name, bool up_and_down) {
  if (name.empty()) return std::nullopt;
  for (const TMacAddress& adapter : GetMacAddresses(up_and_down)) {
    if (TextInListIgnoreCase(name, {adapter.name, adapter.adapter_name, adapter.friendly_name}))
      return adapter;
  }
  return std::nullopt;
}

bool PassesFilter(const TMacAddress& adapter, TMacAddressFilter filter) {
  return (!filter.Has(mafUpOnly) || adapter.up) &&
         (!filter.Has(mafEthernetOnly) || adapter.kind == makEthernet) &&
         (!filter.Has(mafLocalOnly) || adapter.kind == makEthernet || adapter.kind == makWifi) &&
         (!filter.Has(mafRequireBroadcast) || !adapter.Broadcast().empty());
}

std::optional<TMacAddress> MainMacAddress(TMacAddressFilter filter, std::span<const TMacAddress> adapters) {
  const auto merit = [&](const TMacAddress& adapter) {
    const bool by_kind = !filter.Has(mafIgnoreKind);
    return std::tuple(adapter.up, !filter.Has(mafIgnoreGateway) && !adapter.gateway.empty(),
                      by_kind && adapter.kind == makEthernet, by_kind && adapter.kind == makWifi,
                      filter.Has(mafIgnoreSpeed) ? 0 : adapter.speed);
  };
  std::optional<TMacAddress> best;
  for (const TMacAddress& adapter : adapters) {
    if (PassesFilter(adapter, filter) && (!best || merit(adapter) > merit(*best))) best = adapter;
  }
  return best;
}

TStrings GetIPAddresses(TIPAddress kind, std::span<const TMacAddress> adapters) {
  TStrings texts;
  for (const TMacAddress& adapter : adapters) {
    for (const TAdapterAddress& address : adapter.addresses) {
      if (IsOfKind(address, kind)) texts.push_back(Ip4ToText(address.ip));
    }
  }
  return texts;
}

std::string detail::HardwareAddressText(std::string_view bytes) {
  TStrings pairs;
  for (size_t i = 0; i < bytes.size(); ++i) pairs.push_back(ToHex(bytes.substr(i, 1)));
  return StrJoin(pairs, ":");
}

}  // namespace zorv

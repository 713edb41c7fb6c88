#include "net/dns.h"

#include <winsock2.h>

#include "platform/windows/win32.h"

#include <iphlpapi.h>
#include <windns.h>

#include "base/format.h"
#include "base/owners.h"
#include "base/string_lists.h"
#include "platform/adapters.h"

namespace zorv {

TStrings detail::QueryServices(const std::string& name, const std::optional<TUdpAddress>& name_server) {
  IP4_ARRAY servers{1, {name_server ? inet_addr(name_server->ip.c_str()) : 0}};
  DNS_RECORD* records = nullptr;
  const DNS_STATUS status = DnsQuery_W(ToWide(name).c_str(), DNS_TYPE_SRV,
                                       DNS_QUERY_TREAT_AS_FQDN | (name_server ? DNS_QUERY_BYPASS_CACHE : 0),
                                       name_server ? &servers : nullptr, &records, nullptr);
  const TScopeExit release([&] { DnsRecordListFree(records, DnsFreeRecordList); });
  TStrings services;
  for (const DNS_RECORD* record = status == 0 ? records : nullptr; record; record = record->pNext) {
    if (record->wType != DNS_TYPE_SRV) continue;
    services.push_back(Format("%:%", FromWide(record->Data.SRV.pNameTarget), record->Data.SRV.wPort));
  }
  return services;
}

std::vector<TUdpAddress> detail::MachineNameServers() {
  DWORD list[64]{};  // an IP4_ARRAY: the count, then the addresses
  DWORD size = sizeof list;
  if (DnsQueryConfig(DnsConfigDnsServerList, 0, nullptr, nullptr, list, &size) != 0) return {};
  std::vector<TUdpAddress> servers;
  for (const DWORD ip : std::span(list).subspan(1, list[0])) servers.push_back({Ip4ToText(ntohl(ip)), 53});
  return servers;
}

TStrings MachineDnsDomains() {
  TStrings domains;
  const auto add = [&](const wchar_t* domain) {
    if (domain && *domain) StrArrayAppend(domains, FromWide(domain), true);
  };
  wchar_t own[DNS_MAX_NAME_BUFFER_LENGTH];
  DWORD length = std::size(own);
  if (GetComputerNameExW(ComputerNameDnsDomain, own, &length)) add(own);

  constexpr ULONG kNoAddresses = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST;
  std::vector<IP_ADAPTER_ADDRESSES> room;
  ULONG size = 0;
  ULONG status = ERROR_BUFFER_OVERFLOW;
  while (status == ERROR_BUFFER_OVERFLOW) {
    room.resize(size / sizeof room[0] + 1);
    status = GetAdaptersAddresses(AF_UNSPEC, kNoAddresses, nullptr, room.data(), &size);
  }
  for (const auto* adapter = status == NO_ERROR ? room.data() : nullptr; adapter; adapter = adapter->Next) {
    if (adapter->OperStatus == IfOperStatusUp) add(adapter->DnsSuffix);
  }
  return domains;
}

}  // namespace zorv

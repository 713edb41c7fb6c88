#include "net/dns.h"

#include <arpa/inet.h>
#include <resolv.h>

#include "base/bytes.h"
#include "base/format.h"
#include "base/owners.h"
#include "platform/adapters.h"

namespace zorv {
namespace {

TStrings ServicesIn(std::string_view answer) {
  constexpr int kPortOffset = 4, kTargetOffset = 6;
  TStrings services;
  ns_msg message;
  if (ns_initparse(UnsignedData(answer), static_cast<int>(answer.size()), &message) != 0) return services;
  ns_rr record;
  for (int i = 0; ns_parserr(&message, ns_s_an, i, &record) == 0; ++i) {
    char target[NS_MAXDNAME];
    if (ns_rr_type(record) == ns_t_srv && record.rdlength > kTargetOffset &&
        dn_expand(ns_msg_base(message), ns_msg_end(message), record.rdata + kTargetOffset, target,
                  sizeof target) > 1) {
      services.push_back(Format("%:%", target, ns_get16(record.rdata + kPortOffset)));
    }
  }
  return services;
}

}  // namespace

TStrings detail::QueryServices(const std::string& name, const std::optional<TUdpAddress>& name_server) {
  struct __res_state resolver {};
  if (res_ninit(&resolver) != 0) return {};
  const TScopeExit close([&] { res_nclose(&resolver); });
  // One attempt of a second: the shortest wait that the resolver offers.
  resolver.retrans = resolver.retry = 1;
  if (name_server) {
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(name_server->port)};
    if (inet_pton(AF_INET, name_server->ip.c_str(), &address.sin_addr) != 1) return {};
    res_nclose(&resolver);
    resolver.nsaddr_list[0] = address;
    resolver.nscount = 1;
  }
  std::string answer(NS_MAXMSG, '\0');
  const int size = res_nquery(&resolver, name.c_str(), ns_c_in, ns_t_srv, UnsignedBuffer(answer), NS_MAXMSG);
  return size > 0 ? ServicesIn(std::string_view(answer).substr(0, static_cast<size_t>(size))) : TStrings();
}

std::vector<TUdpAddress> detail::MachineNameServers() {
  struct __res_state resolver {};
  if (res_ninit(&resolver) != 0) return {};
  const TScopeExit close([&] { res_nclose(&resolver); });
  std::vector<TUdpAddress> servers;
  for (const sockaddr_in& address : std::span(resolver.nsaddr_list, resolver.nscount)) {
    if (address.sin_family != AF_INET) continue;
    servers.push_back({Ip4ToText(ntohl(address.sin_addr.s_addr)), ntohs(address.sin_port)});
  }
  return servers;
}

TStrings MachineDnsDomains() {
  struct __res_state resolver {};
  if (res_ninit(&resolver) != 0) return {};
  const TScopeExit close([&] { res_nclose(&resolver); });
  TStrings domains;
  for (char** domain = resolver.dnsrch; *domain; ++domain) domains.emplace_back(*domain);
  return domains;
}

}  // namespace zorv

#include "directory/ldap/discovery.h"

#include <map>

#include "base/format.h"
#include "crypto/random.h"
#include "directory/ldap/filter.h"
#include "directory/ldap/messages.h"
#include "directory/ldap/results.h"
#include "net/dns.h"

namespace zorv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int32_t kFirstSortId = 777;
constexpr milliseconds kSortStep{10};
constexpr milliseconds kDnsTimeout{200};

uint32_t RandomBelow(size_t limit) {
  return static_cast<uint32_t>(TByteReader(RandomBytes(8)).ReadBigEndian<uint64_t>() % limit);
}

std::optional<TUdpAddress> Resolve(const TServerName& server) {
  const std::optional<uint16_t> port = ParseInteger<uint16_t>(server.port);
  return port ? TUdpAddress::Resolve(server.host, *port) : std::nullopt;
}

std::string PingRequest(int32_t id, std::string filter, std::string attribute) {
  const TLdapQuery query{.filter = std::move(filter), .attributes = {std::move(attribute)}};
  return BerSequence({BerInteger(id), BuildSearchRequest(query, {.scope = lssBaseObject})});
}

struct TPingAnswer {
  int32_t id;
  std::string value;
};

std::optional<TPingAnswer> ReadPingAnswer(const std::optional<TDatagram>& datagram,
                                          std::string_view name) try {
  if (!datagram) return std::nullopt;
  const TLdapMessage message = TLdapMessage::Parse(datagram->bytes);
  if (message.operation != kSearchResultEntry) return std::nullopt;
  const TLdapResult entry = TLdapResult::Parse(message.content);
  const TLdapAttribute* attribute = entry.attributes.Find(name);
  if (!attribute || attribute->values.empty()) return std::nullopt;
  return TPingAnswer{message.id, attribute->values.front()};
} catch (const EMalformedBer&) {
  return std::nullopt;
}

TStrings LookUp(const std::string& domain, const std::string& name_server) {
  const std::string name = "_ldap._tcp." + domain;
  if (name_server.empty()) return DnsServices(name, kDnsTimeout);
  const std::optional<TUdpAddress> address = Resolve(TServerName::Parse(name_server, "53"));
  return address ? DnsServices(name, kDnsTimeout, address) : TStrings();
}

// Pings that are on their way, through one socket for each address family.
class TPingRound {
 public:
  void Send(const std::string& host) try {
    const std::optional<TUdpAddress> address = Resolve(TServerName::Parse(host));
    if (!address) return;
    const TUdpAddress local = address->AnyLocal();
    const int32_t id = next_id_++;
    sockets_.try_emplace(local.ip, local).first->second.Send(PingRequest(id, "*", "dnsHostName"), *address);
    pending_.emplace(id, host);
  } catch (const ESocketError&) {
    return;  // this host takes no part
  }

  TStrings Collect(steady_clock::time_point deadline, size_t enough) {
    TStrings answered;
    while (!pending_.empty() && answered.size() < enough && steady_clock::now() < deadline) {
      for (auto& [family, socket] : sockets_) {
        const std::optional<TPingAnswer> answer = ReadPingAnswer(socket.Receive(kSortStep), "dnsHostName");
        if (auto host = pending_.extract(answer ? answer->id : 0)) answered.push_back(host.mapped());
      }
    }
    return answered;
  }

 private:
  std::map<std::string, TUdpSocket> sockets_;
  std::map<int32_t, std::string> pending_;
  int32_t next_id_ = kFirstSortId;
};

}  // namespace

TServerName TServerName::Parse(std::string_view server, std::string_view default_port) {
  const auto [host, port] = SplitOnce(server, ":");
  return {std::string(host), std::string(!port.empty()           ? port
                                         : !default_port.empty() ? default_port
                                                                 : kLdapPort)};
}

std::string LdapServicePrincipal(std::string_view host, std::string_view domain) {
  return domain.empty() ? Format("LDAP/%", host) : Format("LDAP/%@%", host, ToUpper(domain));
}

std::optional<TCldapDomainInfo> CldapGetDomainInfo(const std::string& domain, const TServerName& server,
                                                   milliseconds timeout) try {
  const std::optional<TUdpAddress> address = Resolve(server);
  if (!address) return std::nullopt;
  const auto id = static_cast<int32_t>(1 + RandomBelow(INT32_MAX));
  const std::string filter = Format(R"((&(DnsDomain=%)(NtVer=\06\00\00\00)))", LdapEscapeName(domain));
  TUdpSocket socket(address->AnyLocal());
  socket.Send(PingRequest(id, filter, "NetLogon"), *address);
  const std::optional<TPingAnswer> answer = ReadPingAnswer(socket.Receive(timeout), "netlogon");
  if (!answer || answer->id != id) return std::nullopt;
  std::optional<TCldapDomainInfo> info = TCldapDomainInfo::Parse(answer->value);
  if (info) info->ip = address->ip;
  return info;
} catch (const ESocketError&) {
  return std::nullopt;
}

TStrings CldapSortHosts(const TStrings& hosts, milliseconds timeout, size_t max_count) {
  TPingRound round;
  for (const std::string& host : hosts) round.Send(host);
  TStrings sorted;
  for (const TStrings& group : {round.Collect(steady_clock::now() + timeout, max_count + 1), hosts}) {
    for (const std::string& host : group) {
      if (!TextInListIgnoreCase(host, sorted)) sorted.push_back(host);
    }
  }
  return sorted;
}

TStrings CldapSiteHosts(const TDomainServers& candidates, const TDiscoveryOptions& options) {
  for (const std::string& server : candidates.servers) {
    const auto info = CldapGetDomainInfo(candidates.domain, TServerName::Parse(server), options.timeout);
    if (!info || info->client_site.empty()) continue;
    TStrings of_site =
        LookUp(Format("%._sites.%", info->client_site, candidates.domain), options.name_server);
    if (of_site.empty()) break;
    return of_site;
  }
  return candidates.servers;
}

TDomainServers DnsLdapControllers(const std::string& domain, const std::string& name_server) {
  for (const std::string& name : domain.empty() ? MachineDnsDomains() : TStrings{domain}) {
    if (TStrings servers = LookUp(name, name_server); !servers.empty()) return {name, std::move(servers)};
  }
  return {domain};
}

TDomainController CldapGetBestLdapController(const TDomainServers& candidates,
                                             const TDiscoveryOptions& options) {
  for (TStrings servers = CldapSiteHosts(candidates, options); !servers.empty(); servers.pop_back()) {
    std::swap(servers[RandomBelow(servers.size())], servers.back());
    TDomainController controller{candidates.domain, servers.back()};
    if (!options.must_answer) return controller;
    controller.info =
        CldapGetDomainInfo(controller.domain, TServerName::Parse(controller.server), options.timeout);
    if (controller.info) return controller;
  }
  return {};
}

TDomainController CldapGetLdapController(const std::string& domain, const TDiscoveryOptions& options) {
  return CldapGetBestLdapController({domain, LookUp(domain, options.name_server)}, options);
}

TDomainController CldapGetDomainLdapController(const TDiscoveryOptions& options) {
  return CldapGetBestLdapController(DnsLdapControllers({}, options.name_server), options);
}

}  // namespace zorv

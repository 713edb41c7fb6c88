// Finds domain controllers through DNS and CLDAP pings. A server is written "host" or "host:port".
// What the network does never raises; a domain name that is not valid raises ELdap.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "directory/ldap/netlogon.h"

namespace zorv {

inline constexpr char kLdapPort[] = "389";
inline constexpr char kLdapsPort[] = "636";

struct TServerName {
  static TServerName Parse(std::string_view server, std::string_view default_port = kLdapPort);

  std::string host;
  std::string port;
};

struct TDiscoveryOptions {
  std::string name_server;                 // empty: the system's
  std::chrono::milliseconds timeout{500};  // for each ping
  bool must_answer = false;                // take only a controller that answers a ping
};

struct TDomainServers {
  std::string domain;
  TStrings servers;
};

// A domain controller's service principal: "LDAP/host@DOMAIN", or "LDAP/host" without a domain.
std::string LdapServicePrincipal(std::string_view host, std::string_view domain);

struct TDomainController {
  std::string Spn() const { return LdapServicePrincipal(TServerName::Parse(server).host, domain); }

  std::string domain;
  std::string server;                    // empty when none was found
  std::optional<TCldapDomainInfo> info;  // with `must_answer`
};

std::optional<TCldapDomainInfo> CldapGetDomainInfo(const std::string& domain, const TServerName& server,
                                                   std::chrono::milliseconds timeout);

// Pings all at once, and puts those that answer first, the fastest at the top. It waits for no more than
// `max_count` + 1 answers.
TStrings CldapSortHosts(const TStrings& hosts, std::chrono::milliseconds timeout, size_t max_count);

// The servers of this machine's site, or else the given ones.
TStrings CldapSiteHosts(const TDomainServers& candidates, const TDiscoveryOptions& options);

// Without a domain: the first of the machine's own that has servers.
TDomainServers DnsLdapControllers(const std::string& domain, const std::string& name_server = {});

// One of the site's servers, at random.
TDomainController CldapGetBestLdapController(const TDomainServers& candidates,
                                             const TDiscoveryOptions& options);
TDomainController CldapGetLdapController(const std::string& domain, const TDiscoveryOptions& options);
// For the machine's own domain.
TDomainController CldapGetDomainLdapController(const TDiscoveryOptions& options);

}  // namespace zorv

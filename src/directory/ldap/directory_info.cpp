/*
 * Reads what the server says of itself and of its domain, and keeps it until Close. RootDse comes
 * first in the chain: DomainInfo and NetbiosDN take their search bases from it, so asking for
 * either may cost two searches. The searches go through ReadEntry and so overwrite the caller's
 * SearchResult. Without a connection nothing is cached, and a later call tries again.
 */
#include "directory/identifiers.h"
#include "directory/ldap/client.h"
#include "directory/ldap/names.h"

namespace zorv {
namespace {

// What marks each TLdapKnownObject in a domain's wellKnownObjects or otherWellKnownObjects.
constexpr std::pair<TLdapKnownObject, std::string_view> kKnownObjects[] = {
    {lkoComputers, "AA312825768811D1ADED00C04FD8D5CD"},
    {lkoDeletedObjects, "18E2EA80684F11D2B9AA00C04F79F805"},
    {lkoDomainControllers, "A361B2FFFFD211D1AA4B00C04FD7D83A"},
    {lkoForeignSecurityPrincipals, "22B70C67D56E4EFB91E9300FCA3DC1AA"},
    {lkoInfrastructure, "2FBAC1870ADE11D297C400C04FD8D5CD"},
    {lkoLostAndFound, "AB8153B7768811D1ADED00C04FD8D5CD"},
    {lkoMicrosoftProgramData, "F4BE92A4C777485E878E9421D53087DB"},
    {lkoNtdsQuotas, "6227F0AF1FC2410D8E3BB10615BB5B0F"},
    {lkoProgramData, "09460C08AE1E4A4EA0F64AEE7DAA1E5A"},
    {lkoSystems, "AB1D30F3768811D1ADED00C04FD8D5CD"},
    {lkoUsers, "A9D1CA15768811D1ADED00C04FD8D5CD"},
    {lkoManagedServiceAccounts, "1EB93889E40C45DF9F0C64D23BBB6237"},
};

TStrings Sorted(TStrings texts) {
  std::ranges::sort(texts);
  return texts;
}

TRootDse RootDseOf(const TLdapAttributeList& entry) {
  TRootDse info{.root_dn = entry.Get("rootDomainNamingContext"),
                .default_dn = entry.Get("defaultNamingContext"),
                .config_dn = entry.Get("configurationNamingContext"),
                .schema_dn = entry.Get("schemaNamingContext"),
                .vendor_name = entry.Get("vendorName"),
                .service_name = entry.Get("ldapServiceName"),
                .naming_contexts = entry.GetAll("namingContexts"),
                .mechanisms = entry.GetAll("supportedSASLMechanisms"),
                .controls = Sorted(entry.GetAll("supportedControl")),
                .extensions = Sorted(entry.GetAll("supportedExtension"))};
  // A server that names no default context but has exactly one naming context gets that one. With
  // two or more the choice would be a guess, so the DN stays empty.
  for (std::string* dn : {&info.root_dn, &info.default_dn}) {
    if (dn->empty() && info.naming_contexts.size() == 1) *dn = info.naming_contexts.front();
  }
  return info;
}

}  // namespace

bool TLdapClient::Close() {
  // The next connection may reach another server. An automatic reconnection does not pass here and
  // keeps these values.
  root_dse_.reset();
  domain_info_.reset();
  netbios_name_.clear();
  return Disconnect();
}

TLdapAttributeList TLdapClient::ReadEntry(const TLdapQuery& query, TLdapSearchScope scope) {
  // A failed search and one that finds nothing both give an empty list, so callers cannot tell
  // them apart.
  const bool found = SearchAside(query, {scope, search.aliases}) && !search_result_.items.empty();
  return found ? search_result_.items.front()->attributes : TLdapAttributeList();
}

const TRootDse& TLdapClient::RootDse() {
  static const TRootDse kUnknown;
  if (root_dse_) return *root_dse_;
  if (!Connected("RetrieveRootDseInfo")) return kUnknown;
  // The right side is evaluated first, so root_dse_ stays unset if the read raises.
  return root_dse_.emplace() = RootDseOf(
             ReadEntry({"",
                        "(objectClass=top)",
                        {"rootDomainNamingContext", "defaultNamingContext", "namingContexts",
                         "configurationNamingContext", "schemaNamingContext", "supportedSASLMechanisms",
                         "supportedControl", "supportedExtension", "vendorName", "ldapServiceName"}}));
}

const TLdapClient::TDomainInfo& TLdapClient::DomainInfo() {
  static const TDomainInfo kUnknown;
  if (domain_info_) return *domain_info_;
  if (!Connected("RetrieveDefaultDNInfo")) return kUnknown;
  TDomainInfo& info = domain_info_.emplace();
  const TLdapAttributeList entry =
      ReadEntry({DefaultDN(), "", {"wellKnownObjects", "otherWellKnownObjects", "objectSid"}});
  if (const TLdapAttribute* sid = entry.Find(atObjectSid); sid && !sid->values.empty()) {
    info.sid = DomainOfSid(sid->values.front());
  }
  for (const char* list : {"wellKnownObjects", "otherWellKnownObjects"}) {
    for (const std::string& value : entry.GetAll(list)) {
      for (const auto& [object, guid] : kKnownObjects) {
        const std::string start = Format("B:32:%:", guid);
        // The enum value is the index, and the array's size comes from lkoManagedServiceAccounts,
        // which must therefore stay the last one.
        std::string& dn = info.well_known_objects[static_cast<size_t>(object)];
        // A value such as "B:32:A9D1CA15768811D1ADED00C04FD8D5CD:CN=Users,DC=example,DC=com" has a
        // start of 5 + 32 + 1 = 38 characters, and the DN is the rest. The first match is kept, so
        // wellKnownObjects goes before otherWellKnownObjects.
        if (dn.empty() && StartsWithIgnoreCase(value, start)) dn = value.substr(start.size());
      }
    }
  }
  return info;
}

std::string TLdapClient::NetbiosDN() {
  // Connected has to come before Bound, because it may restore the session and its bind. An empty
  // name is not remembered, so a failed lookup is repeated at the next call.
  if (netbios_name_.empty() && Connected("NetbiosDN") && Bound()) {
    const TLdapQuery query{"CN=Partitions," + RootDse().config_dn,
                           Format("(&(nETBIOSName=*)(nCName=%))", LdapEscape(DefaultDN())),
                           {"nETBIOSName"}};
    netbios_name_ = ReadEntry(query, lssWholeSubtree).Get("nETBIOSName");
  }
  return netbios_name_;
}

std::string TLdapClient::WellKnownObject(TLdapKnownObject object, bool as_cn) {
  // DomainInfo gives an empty DN for an object that the domain does not list; at() raises for a
  // value outside the enum.
  const std::string& dn = DomainInfo().well_known_objects.at(static_cast<size_t>(object));
  return as_cn ? DNToCN(dn) : dn;
}

}  // namespace zorv

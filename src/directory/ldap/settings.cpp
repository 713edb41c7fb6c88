/*
 * Joins host, port, TLS and domain into one LDAP URI and splits such a text again.
 */
#include "directory/ldap/settings.h"

#include "base/format.h"
#include "directory/ldap/discovery.h"
#include "net/uri.h"

namespace zorv {

std::string TLdapClientSettings::TargetUri() const {
  if (target_host.empty()) return {};
  // A colon in the host means an IPv6 address, which needs brackets to keep it apart from the
  // port.
  std::string uri =
      Format(Contains(target_host, ":") ? "%://[%]" : "%://%", tls ? "ldaps" : "ldap", target_host);
  if (target_port != (tls ? kLdapsPort : kLdapPort)) uri += ':' + target_port;
  return kerberos_dn.empty() ? uri : uri + '/' + kerberos_dn;
}

void TLdapClientSettings::SetTargetUri(std::string_view text) {
  // Reset before parsing, so that a refused text leaves nothing of the former target.
  target_host = kerberos_dn = "";
  target_port = kLdapPort;
  tls = false;
  const std::optional<TUri> uri = TUri::Parse(text);
  const bool has_scheme = Contains(text, "://");
  if (!uri || (has_scheme && uri->scheme != "ldap" && uri->scheme != "ldaps")) return;
  target_host = uri->host;
  target_port = uri->has_explicit_port   ? std::to_string(uri->port)
                : uri->scheme == "ldaps" ? kLdapsPort
                                         : kLdapPort;
  tls = has_scheme ? uri->scheme == "ldaps" : target_port == kLdapsPort;
  kerberos_dn = uri->address;
}

}  // namespace zorv

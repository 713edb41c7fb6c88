#include "net/security_context.h"

#include <openssl/x509.h>

namespace zorv {

std::string TlsChannelBindings(const TX509Certificate& server) {
  int hash = NID_undef;
  X509_get_signature_info(server.Handle(), &hash, nullptr, nullptr, nullptr);
  const THashKind kind = hash == NID_sha384   ? THashKind::Sha384
                         : hash == NID_sha512 ? THashKind::Sha512
                                              : THashKind::Sha256;
  return "tls-server-end-point:" + Digest(kind, server.ToDer());
}

TAccountName TAccountName::Parse(std::string_view name) {
  if (Contains(name, "\\")) {
    const auto [domain, user] = SplitOnce(name, "\\");
    return {std::string(user), ToUpper(domain)};
  }
  const auto [user, domain] = SplitOnce(name, "@");
  return {std::string(user), ToUpper(domain)};
}

}  // namespace zorv

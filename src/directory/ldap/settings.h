#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "directory/ldap/named_enum.h"

namespace zorv {

enum TLdapClientBound { lcbNone, lcbPlain, lcbDigest, lcbKerberos };

// When a Kerberos bind asks for sealing over TLS too: never, as the system's policy says, or always.
ZORV_NAMED_ENUM(TLdapKerberosSignSeal, lksDefault, lksOsPolicy, lksForced)

struct TLdapClientSettings {
  // "ldap[s]://host[:port][/domain]"; empty without a host.
  std::string TargetUri() const;
  // The scheme may be left out. A text that does not parse leaves no target.
  void SetTargetUri(std::string_view text);

  std::string target_host;  // empty: discover one
  std::string target_port = "389";
  bool tls = false;
  bool allow_unsafe_password_bind = false;
  bool auto_reconnect = true;
  TLdapClientBound auto_bind = lcbNone;
  int32_t timeout = 5000;           // milliseconds
  int32_t ping_idle_seconds = 300;  // 0: never check an idle connection
  std::string user_name;
  TSecret password;
  std::string kerberos_dn;  // the domain; discovery looks nowhere else
  std::string kerberos_spn;
  bool kerberos_disable_channel_binding = false;
  TLdapKerberosSignSeal kerberos_sign_seal = lksDefault;
};

// Whether the system demands that LDAP clients sign their messages.
bool SystemRequiresLdapSigning();

}  // namespace zorv

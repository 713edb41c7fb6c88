// Kerberos for HTTP Negotiate and LDAP: SSPI on Windows, MIT's GSSAPI on Linux.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/secret.h"
#include "crypto/certificate.h"

namespace zorv {

// "<action>: <the system's text>"
class ESecurityError : public EError {
 public:
  using EError::EError;
};

enum class TSecurityMechanism { Kerberos, Negotiate };

struct TSecurityOptions {
  TSecurityMechanism mechanism = TSecurityMechanism::Negotiate;
  std::string service_principal;  // "HTTP/host", optionally followed by "@REALM"
  // "user@domain", "DOMAIN\user" or a bare name. Without a password the session's logon is used instead.
  std::string user;
  TSecret password;
  std::string channel_bindings;   // from TlsChannelBindings
  bool protect_messages = false;  // asks for what Wrap and Unwrap need
};

enum class TProtection { Signed, Sealed };

// The client's side of one authentication, which always asks the server to prove itself. It leaves the
// user's ticket cache as it is. Every failure raises ESecurityError.
class TSecurityContext {
 public:
  explicit TSecurityContext(const TSecurityOptions& options);
  ~TSecurityContext();

  // Takes the server's token, none at first, and gives the one to send; empty when there is none.
  std::string Step(std::string_view server_token = {});
  bool IsComplete() const;
  // The exchange is complete, and the server has shown that it holds the service's key.
  bool IsMutuallyAuthenticated() const;
  // "DOMAIN\user"
  std::string UserName() const;

  std::string Wrap(std::string_view message, TProtection protection);
  // Refuses a message that is protected less than `least`.
  std::string Unwrap(std::string_view token, TProtection least);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

struct TAuthenticatedClient {
  std::string user;   // "DOMAIN\user"
  std::string token;  // for the client, to whom it proves this server
};

// The server's side of Negotiate in two messages. Nothing when the exchange would need more; a token that
// is refused raises. Linux takes the keys from the keytab (empty: the default), Windows from the process.
std::optional<TAuthenticatedClient> AcceptNegotiateToken(std::string_view token,
                                                         const std::string& keytab_path);

// "user@REALM" of the session's Kerberos logon; empty when there is none.
std::string SessionPrincipal();

// The "tls-server-end-point" bindings of RFC 5929.
std::string TlsChannelBindings(const TX509Certificate& server);

struct TAccountName {
  // Reads "user@domain", "DOMAIN\user" or a bare name. The domain comes out in upper case.
  static TAccountName Parse(std::string_view name);
  std::string DownLevelText() const { return domain.empty() ? user : domain + '\\' + user; }

  std::string user;
  std::string domain;
};

// Whether the system's Kerberos starts at all. It says nothing of tickets.
bool IsKerberosAvailable();

}  // namespace zorv

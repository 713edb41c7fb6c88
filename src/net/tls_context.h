#pragma once

#include <functional>
#include <string>

#include "base/secret.h"
#include "crypto/certificate.h"

namespace zorv {

struct TNetTlsContext;

// Asked only when the client's key is encrypted and `private_password` is empty.
using TOnNetTlsGetPassword = std::function<TSecret(const TNetTlsContext&)>;
// Sees the server's certificates, its own first, after the handshake. It refuses them by raising.
using TOnNetTlsPeerValidate = std::function<void(const TX509CertificatesChain& chain)>;

// The options of a TLS connection, and what its last handshake reported.
struct TNetTlsContext {
  bool ignore_certificate_errors = false;
  bool with_peer_info = false;
  bool allow_deprecated_tls = false;  // TLS 1.0 and 1.1
  // For a server only: ask the client for a certificate, and do so just once.
  bool client_certificate_authentification = false;
  bool client_verify_one = false;
  std::string certificate_file;  // PEM, with any intermediates; or PKCS#12, which holds the key too
  std::string private_key_file;
  TSecret private_password;
  // Its self-signed certificates are the only anchors. Empty stands for the system's bundle.
  std::string ca_certificates_file;
  std::string cipher_list;
  // The server's certificate must hold one of these names or addresses. Empty stands for the host's own.
  std::string host_names_csv;
  TOnNetTlsGetPassword on_private_password;
  TOnNetTlsPeerValidate on_peer_validate;

  // Results.
  bool enabled = false;
  std::string cipher_name;
  std::string peer_issuer;
  std::string peer_subject;
  std::string peer_info;
  std::string last_error;
};

}  // namespace zorv

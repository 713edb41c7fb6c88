#include "net/tls_setup.h"

#include <openssl/x509v3.h>

#include <span>

#include "base/format.h"
#include "crypto/ca_bundle.h"
#include "crypto/openssl.h"
#include "crypto/pem.h"
#include "crypto/private_key.h"
#include "net/errors.h"

namespace zorv {
namespace {

TRSAPrivateKey KeyOf(const TNetTlsContext& options, const std::string& path) {
  TRSAPrivateKey key = TRSAPrivateKey::FromFile(path, options.private_password);
  if (options.private_password.Empty() && options.on_private_password) {
    key.SetPasswordCallback([&options](const std::string&) { return options.on_private_password(options); });
  }
  try {
    key.Handle();
  } catch (const EZorvBadKeyPassword& error) {
    throw EBadKeyPassword(Format("Cannot use the private key %: %", path, error.what()));
  }
  return key;
}

bool HoldsName(X509* certificate, const std::string& name) {
  const int as_address = X509_check_ip_asc(certificate, name.c_str(), 0);
  constexpr int kNoAddress = -2;
  if (as_address != kNoAddress) return as_address == 1;
  return X509_check_host(certificate, name.data(), name.size(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS,
                         nullptr) == 1;
}

// OpenSSL's own check cannot take a list that mixes names and addresses.
int VerifyServer(X509_STORE_CTX* check, void* names) {
  if (X509_verify_cert(check) != 1) return 0;
  for (const std::string& name : *static_cast<const TStrings*>(names)) {
    if (HoldsName(X509_STORE_CTX_get0_cert(check), name)) return 1;
  }
  X509_STORE_CTX_set_error(check, X509_V_ERR_HOSTNAME_MISMATCH);
  return 0;
}

}  // namespace

void UseOwnCertificate(SSL_CTX* context, const TNetTlsContext& options) {
  const std::string& path = options.certificate_file;
  if (path.empty()) return;
  TX509CertificatesChain chain = PemFileToCertificatesChain(path);
  const std::string& key_path =
      chain.empty() || options.private_key_file.empty() ? path : options.private_key_file;
  const TRSAPrivateKey key = KeyOf(options, key_path);
  if (chain.empty()) chain = key.Certificates();
  if (chain.empty() || !key.MatchesCertificate(chain[0])) {
    throw EBadKeyPassword(Format("The private key % does not belong to the certificate %", key_path, path));
  }
  const std::string failure = "Cannot use the certificate " + path;
  CheckOpenSsl(SSL_CTX_use_cert_and_key(context, chain[0].Handle(), key.Handle(), nullptr, 1), failure);
  for (const TX509Certificate& issuer : std::span(chain).subspan(1)) {
    CheckOpenSsl(static_cast<int>(SSL_CTX_add1_chain_cert(context, issuer.Handle())), failure);
  }
}

TSslContext CreateClientContext(const TNetTlsContext& options, TStrings& names) {
  TSslContext owner(CheckOpenSsl(SSL_CTX_new(TLS_client_method()), "Cannot set up TLS"));
  SSL_CTX* context = owner.get();
  SSL_CTX_set_min_proto_version(context, options.allow_deprecated_tls ? TLS1_VERSION : TLS1_2_VERSION);
  if (options.allow_deprecated_tls) SSL_CTX_set_security_level(context, 0);
  if (!options.cipher_list.empty()) {
    CheckOpenSsl(SSL_CTX_set_cipher_list(context, options.cipher_list.c_str()), "Cannot use the cipher list");
  }
  if (!options.ignore_certificate_errors) {
    const std::string anchors =
        options.ca_certificates_file.empty() ? GetSystemCABundlePath() : options.ca_certificates_file;
    CheckOpenSsl(SSL_CTX_load_verify_file(context, anchors.c_str()), "Cannot use the CA file " + anchors);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, VerifyServer, &names);
  }
  UseOwnCertificate(context, options);
  return owner;
}

}  // namespace zorv

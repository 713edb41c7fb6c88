#include "net/tls_setup.h"

#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>

#include "base/bytes.h"
#include "base/format.h"
#include "crypto/openssl.h"
#include "net/errors.h"
#include "platform/files.h"

namespace zorv {
namespace {

using TKey = TOwned<EVP_PKEY, EVP_PKEY_free>;

TSecret PasswordOf(const TNetTlsContext& options) {
  const bool ask = options.private_password.Empty() && options.on_private_password;
  return ask ? options.on_private_password(options) : options.private_password;
}

[[noreturn]] void FailOnPassword(const std::string& path) {
  ERR_clear_error();
  throw EBadKeyPassword(Format("Wrong password for the private key %", path));
}

TKey ReadPemKey(const TNetTlsContext& options, const std::string& path) {
  const TSecret pem(FileToString(path));
  const auto read = [&](pem_password_cb* callback, void* argument) {
    const TOwned<BIO, BIO_free> input(BIO_new_mem_buf(pem.Reveal().data(), OpenSslSize(pem.Reveal().size())));
    return TKey(PEM_read_bio_PrivateKey(input.get(), nullptr, callback, argument));
  };
  // The first try only learns whether a password is needed: the owner's callback may raise, or ask the user.
  bool encrypted = false;
  TKey key =
      read([](char*, int, int, void* asked) { return *static_cast<bool*>(asked) = true, -1; }, &encrypted);
  if (!encrypted) return TKey(CheckOpenSsl(key.release(), "Cannot read the private key " + path));
  key = read(nullptr, const_cast<char*>(PasswordOf(options).Reveal().c_str()));
  if (!key) FailOnPassword(path);
  return key;
}

void FreeCertificates(STACK_OF(X509) * certificates) { sk_X509_pop_free(certificates, X509_free); }

void UsePkcs12(SSL_CTX* context, const TNetTlsContext& options, PKCS12* bundle) {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  STACK_OF(X509)* chain = nullptr;
  if (!PKCS12_parse(bundle, "", &key, &certificate, &chain) &&
      !PKCS12_parse(bundle, PasswordOf(options).Reveal().c_str(), &key, &certificate, &chain)) {
    FailOnPassword(options.certificate_file);
  }
  const TKey key_owner(key);
  const TOwned<X509, X509_free> certificate_owner(certificate);
  const TOwned<STACK_OF(X509), FreeCertificates> chain_owner(chain);
  CheckOpenSsl(certificate && SSL_CTX_use_cert_and_key(context, certificate, key, chain, 1),
               "Cannot use the certificate " + options.certificate_file);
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
  const TSecret content(FileToString(path));
  const unsigned char* bytes = UnsignedData(content.Reveal());
  const TOwned<PKCS12, PKCS12_free> bundle(d2i_PKCS12(nullptr, &bytes, OpenSslSize(content.Reveal().size())));
  ERR_clear_error();
  if (bundle) return UsePkcs12(context, options, bundle.get());

  CheckOpenSsl(SSL_CTX_use_certificate_chain_file(context, path.c_str()),
               "Cannot use the certificate " + path);
  const std::string& key_path = options.private_key_file.empty() ? path : options.private_key_file;
  if (SSL_CTX_use_PrivateKey(context, ReadPemKey(options, key_path).get()) != 1 ||
      SSL_CTX_check_private_key(context) != 1) {
    ERR_clear_error();
    throw EBadKeyPassword(Format("The private key % does not belong to the certificate %", key_path, path));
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
    const std::string anchors = options.ca_certificates_file;
    CheckOpenSsl(SSL_CTX_load_verify_file(context, anchors.c_str()), "Cannot use the CA file " + anchors);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_cert_verify_callback(context, VerifyServer, &names);
  }
  UseOwnCertificate(context, options);
  return owner;
}

}  // namespace zorv

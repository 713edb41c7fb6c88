#include "net/tls_server.h"

#include <openssl/err.h>

#include <array>

#include "crypto/issuing.h"
#include "crypto/openssl_io.h"

namespace zorv {
namespace {

constexpr char kSetUpFailure[] = "Cannot set up TLS";

}  // namespace

TSslContext CreateServerContext(const TNetTlsContext& options, std::string_view common_name) {
  TSslContext context(CheckOpenSsl(SSL_CTX_new(TLS_server_method()), kSetUpFailure));
  SSL_CTX_set_min_proto_version(context.get(), TLS1_2_VERSION);
  SSL_CTX_set_options(context.get(), SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_num_tickets(context.get(), 0);
  if (options.certificate_file.empty()) {
    const TRSAPrivateKey key = TRSAPrivateKey::Generate();
    const TX509Certificate certificate = MakeSelfSignedCertificate(key, common_name);
    CheckOpenSsl(SSL_CTX_use_cert_and_key(context.get(), certificate.Handle(), key.Handle(), nullptr, 1),
                 kSetUpFailure);
  }
  UseOwnCertificate(context.get(), options);
  return context;
}

TTlsServerSession::TTlsServerSession(SSL_CTX* context) : ssl_(CheckOpenSsl(SSL_new(context), kSetUpFailure)) {
  SSL_set0_rbio(ssl_.get(), CheckOpenSsl(BIO_new(BIO_s_mem()), kSetUpFailure));
  SSL_set0_wbio(ssl_.get(), CheckOpenSsl(BIO_new(BIO_s_mem()), kSetUpFailure));
  SSL_set_accept_state(ssl_.get());
}

bool TTlsServerSession::Decrypt(std::string_view received, std::string& clear) {
  CheckOpenSsl(BIO_write(SSL_get_rbio(ssl_.get()), received.data(), OpenSslSize(received.size())),
               "Cannot receive with TLS");
  for (std::array<char, 4096> block{};;) {
    ERR_clear_error();
    const int count = SSL_read(ssl_.get(), block.data(), OpenSslSize(block.size()));
    const int need = SSL_get_error(ssl_.get(), count);
    if (need == SSL_ERROR_WANT_READ || need == SSL_ERROR_ZERO_RETURN) return need == SSL_ERROR_WANT_READ;
    clear.append(block.data(), static_cast<size_t>(CheckOpenSsl(count, "Cannot receive with TLS")));
  }
}

void TTlsServerSession::Encrypt(std::string_view clear) {
  ERR_clear_error();
  CheckOpenSsl(SSL_write(ssl_.get(), clear.data(), OpenSslSize(clear.size())), "Cannot send with TLS");
}

std::string_view TTlsServerSession::Output() const {
  char* data = nullptr;
  const long size = BIO_get_mem_data(SSL_get_wbio(ssl_.get()), &data);
  return {data, static_cast<size_t>(size)};
}

void TTlsServerSession::ClearOutput() { BIO_reset(SSL_get_wbio(ssl_.get())); }

}  // namespace zorv

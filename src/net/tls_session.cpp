#include "net/tls_session.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "base/format.h"
#include "crypto/openssl_io.h"
#include "net/errors.h"

namespace zorv {
namespace {

constexpr size_t kSendBufferSize = 64 << 10;
constexpr size_t kReceiveBufferSize = 256 << 10;

bool IsIpAddress(const std::string& host) {
  return TOwned<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>(a2i_IPADDRESS(host.c_str())) != nullptr;
}

}  // namespace

template <class Operation>
size_t TTlsSession::Run(Operation operation) {
  for (;;) {
    ERR_clear_error();
    const int result = operation();
    const int need = SSL_get_error(ssl_.get(), result);
    if (need == SSL_ERROR_ZERO_RETURN) return 0;
    if (need != SSL_ERROR_NONE && need != SSL_ERROR_WANT_READ && need != SSL_ERROR_WANT_WRITE) Fail();
    SendPending();
    if (need == SSL_ERROR_NONE) return static_cast<size_t>(result);
    if (need == SSL_ERROR_WANT_READ && !Receive()) return 0;
  }
}

TTlsSession::TTlsSession(TTcpStream& stream, const TNetTlsContext& options, const std::string& host)
    : stream_(stream), names_(StrSplit(options.host_names_csv, ",", true)) {
  if (names_.empty()) names_ = {host};
  ssl_.reset(CheckOpenSsl(SSL_new(CreateClientContext(options, names_).get()), "Cannot set up TLS"));
  BIO* inner = nullptr;
  BIO* outer = nullptr;
  CheckOpenSsl(BIO_new_bio_pair(&inner, kSendBufferSize, &outer, kReceiveBufferSize), "Cannot set up TLS");
  network_.reset(outer);
  SSL_set_bio(ssl_.get(), inner, inner);
  if (!IsIpAddress(host)) SSL_set_tlsext_host_name(ssl_.get(), host.c_str());
  if (Run([&] { return SSL_connect(ssl_.get()); }) == 0) {
    throw ETlsError(Format("TLS with % failed: the server closed the connection", stream_.Peer()));
  }
}

size_t TTlsSession::Read(std::span<char> buffer) {
  // One record at a time would mean small writes for the caller, so take all those that have arrived.
  size_t count = 0;
  const auto read = [&] {
    return SSL_read(ssl_.get(), buffer.data() + count, OpenSslSize(buffer.size() - count));
  };
  count = Run(read);
  while (count > 0 && count < buffer.size()) {
    const int more = read();
    if (more > 0) {
      count += static_cast<size_t>(more);
    } else if (SSL_get_error(ssl_.get(), more) == SSL_ERROR_SSL) {
      Fail();
    } else {
      break;
    }
  }
  return count;
}

void TTlsSession::Write(std::string_view bytes) {
  if (!bytes.empty() &&
      Run([&] { return SSL_write(ssl_.get(), bytes.data(), OpenSslSize(bytes.size())); }) == 0) {
    throw ESocketClosed(Format("Cannot send to %: the connection is closed", stream_.Peer()));
  }
}

void TTlsSession::SendPending() {
  std::string bytes(BIO_ctrl_pending(network_.get()), '\0');
  if (bytes.empty()) return;
  BIO_read(network_.get(), bytes.data(), OpenSslSize(bytes.size()));
  stream_.Write(bytes);
}

bool TTlsSession::Receive() {
  char* room = nullptr;
  const int size = CheckOpenSsl(BIO_nwrite0(network_.get(), &room), "Cannot receive with TLS");
  const size_t count = stream_.Read({room, static_cast<size_t>(size)});
  cut_short_ = count == 0;
  if (count > 0) BIO_nwrite(network_.get(), &room, OpenSslSize(count));
  return count > 0;
}

void TTlsSession::Fail() const {
  const std::string action = Format("TLS with % failed", stream_.Peer());
  const long verdict = SSL_get_verify_result(ssl_.get());
  if (verdict == X509_V_OK || SSL_get_verify_mode(ssl_.get()) == SSL_VERIFY_NONE) {
    throw ETlsError(EOpenSslError(action).what());
  }
  ERR_clear_error();
  throw ETlsError(Format("%: certificate verify failed: %", action, X509_verify_cert_error_string(verdict)));
}

TX509CertificatesChain TTlsSession::PeerChain() const {
  TX509CertificatesChain chain;
  const STACK_OF(X509)* presented = SSL_get_peer_cert_chain(ssl_.get());
  for (int i = 0; i < sk_X509_num(presented); ++i) {
    chain.push_back(TX509Certificate::FromHandle(sk_X509_value(presented, i)));
  }
  return chain;
}

void TTlsSession::Describe(TNetTlsContext& context) const {
  context.cipher_name = Format("% %", SSL_get_cipher_name(ssl_.get()), SSL_get_version(ssl_.get()));
  const TX509CertificatesChain chain = PeerChain();
  if (chain.empty()) return;
  context.peer_issuer = chain[0].IssuerName();
  context.peer_subject = chain[0].SubjectName();
  if (context.with_peer_info) {
    context.peer_info = CaptureBio([&](BIO* out) { return X509_print(out, chain[0].Handle()); });
  }
}

}  // namespace zorv

#include "net/socket.h"

#include "base/format.h"
#include "net/tls_session.h"

namespace zorv {

TSocket::TSocket() = default;
TSocket::~TSocket() = default;

void TSocket::Connect(const std::string& host, uint16_t port) {
  Close();
  stream_.Connect(host, port);
}

void TSocket::StartTls(TNetTlsContext& context, const std::string& host) {
  context.enabled = false;
  context.cipher_name = context.peer_issuer = context.peer_subject = context.peer_info = context.last_error =
      "";
  TScopeExit close([&] { Close(); });
  try {
    tls_ = std::make_unique<TTlsSession>(stream_, context, host);
    tls_->Describe(context);
    if (context.on_peer_validate) context.on_peer_validate(PeerChain());
  } catch (const std::exception& error) {
    context.last_error = error.what();
    throw;
  }
  context.enabled = true;
  close.Dismiss();
}

void TSocket::Close() {
  tls_.reset();
  stream_.Close();
}

bool TSocket::WasCutShort() const { return tls_ && tls_->WasCutShort(); }

TX509CertificatesChain TSocket::PeerChain() const {
  return tls_ ? tls_->PeerChain() : TX509CertificatesChain();
}

size_t TSocket::Read(std::span<char> buffer) { return tls_ ? tls_->Read(buffer) : stream_.Read(buffer); }

std::string TSocket::ReadExactly(size_t count) {
  std::string bytes(count, '\0');
  for (std::span<char> rest(bytes); !rest.empty();) {
    const size_t received = Read(rest);
    if (received == 0) throw ESocketClosed(Format("Cannot receive from %: the connection is closed", Peer()));
    rest = rest.subspan(received);
  }
  return bytes;
}

void TSocket::Write(std::string_view bytes) { tls_ ? tls_->Write(bytes) : stream_.Write(bytes); }

}  // namespace zorv

// Turns TLS options into OpenSSL's terms.
#pragma once

#include <openssl/ssl.h>

#include "base/owners.h"
#include "net/tls_context.h"

namespace zorv {

using TSslContext = TOwned<SSL_CTX, SSL_CTX_free>;

// Gives the context the certificate and key that the options name, if any. Raises EBadKeyPassword.
void UseOwnCertificate(SSL_CTX* context, const TNetTlsContext& options);

// Unless errors are ignored, the server must prove one of `names`, which must outlive the handshake.
TSslContext CreateClientContext(const TNetTlsContext& options, TStrings& names);

}  // namespace zorv

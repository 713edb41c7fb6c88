// Certificates and requests made for a key of our own, signed with SHA-256.
#pragma once

#include <string>
#include <string_view>

#include "crypto/certificate.h"
#include "crypto/private_key.h"

namespace zorv {

// For a TLS server whose clients do not check it. It is valid for ten years from yesterday.
TX509Certificate MakeSelfSignedCertificate(const TRSAPrivateKey& key, std::string_view common_name);

// The PEM text of a request for a TLS client certificate.
std::string MakeClientCertificateRequest(const TRSAPrivateKey& key, std::string_view common_name);

}  // namespace zorv

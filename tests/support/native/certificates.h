// The certificates and keys that the build has made; tests/support/make_certificates.py lists them.
#pragma once

#include <string>
#include <string_view>

namespace zorv {

inline constexpr char kTestKeyPassword[] = "secret";

// The path and the content of a file such as "server-chain.crt".
std::string CertificatePath(std::string_view name);
std::string CertificateData(std::string_view name);

}  // namespace zorv

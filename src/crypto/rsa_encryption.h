// Encryption to an RSA key, behind TX509Certificate and TRSAPrivateKey. OAEP uses SHA-1, OpenSSL's default.
#pragma once

#include <openssl/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// The decrypting functions give nothing for data that is malformed or meant for another key.
std::string OaepEncrypt(EVP_PKEY* key, std::string_view clear);
std::optional<std::string> OaepDecrypt(EVP_PKEY* key, std::string_view data);

// AES-128-CTR under a random key that OAEP wraps; docs/cryptography.md has the layout.
std::string HybridEncrypt(EVP_PKEY* key, std::string_view clear);
std::optional<std::string> HybridDecrypt(EVP_PKEY* key, std::string_view data);

}  // namespace zorv

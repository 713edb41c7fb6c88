/*
 * Reports the files that hold libcrypto and libssl, found from the address of one function in
 * each.
 */
#include <openssl/ssl.h>

#include "crypto/openssl.h"
#include "platform/host.h"

namespace zorv {

const bool kInstallationShipsOpenSslConf = false;

TOpenSslLibraries BindOpenSslLibraries(const std::string&) {
  return {PathOfBinaryAt(reinterpret_cast<const void*>(OpenSSL_version)),
          PathOfBinaryAt(reinterpret_cast<const void*>(SSL_new))};
}

}  // namespace zorv

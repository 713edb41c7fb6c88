/*
 * Answers "ROOT" with the first CA bundle file that exists, and other names with an empty text.
 */
#include "crypto/ca_bundle.h"
#include "platform/files.h"

namespace zorv {

std::string SystemStoreToPem(const std::string& store_name) {
  for (const char* path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt"}) {
    if (store_name == "ROOT" && FileExists(path)) return FileToString(path);
  }
  return "";
}

}  // namespace zorv

#pragma once

#include <memory>
#include <string_view>

#include "crypto/certificate.h"

namespace zorv {

// A key, which may be null, and the certificates that came with it: the key's own first.
struct TKeyAndCertificates {
  std::shared_ptr<EVP_PKEY> key;
  TX509CertificatesChain certificates;
};

// Empty when the data is not PKCS#12 or the password is wrong.
TKeyAndCertificates ReadPkcs12(std::string_view data, std::string_view password);

inline TX509CertificatesChain Pkcs12ToCertificatesChain(std::string_view data, std::string_view password) {
  return ReadPkcs12(data, password).certificates;
}

// Moves the key's own certificate to the front; false when it is not among them.
bool PutOwnCertificateFirst(TKeyAndCertificates& content);

}  // namespace zorv

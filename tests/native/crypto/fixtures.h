#pragma once

#include <string>

#include "crypto/pem.h"
#include "crypto/private_key.h"
#include "native/certificates.h"
#include "native/testing.h"

namespace zorv {

inline TX509Certificate Certificate(const std::string& name) {
  return TX509Certificate::FromFile(CertificatePath(name + ".crt"));
}

inline TX509CertificatesChain Chain(const std::string& name) {
  return PemFileToCertificatesChain(CertificatePath(name + "-chain.crt"));
}

inline TRSAPrivateKey Key(const std::string& name) { return TRSAPrivateKey(CertificateData(name + ".key")); }

inline TStrings NamesOf(const TX509CertificatesChain& chain) {
  TStrings names;
  for (const TX509Certificate& certificate : chain) names.push_back(certificate.SubjectCN());
  return names;
}

}  // namespace zorv

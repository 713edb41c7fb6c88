// PEM texts and the certificate chains in them.
#pragma once

#include <string>
#include <string_view>

#include "base/secret.h"
#include "crypto/certificate.h"

namespace zorv {

class EPEMFile : public EError {
 public:
  using EError::EError;
};

// "-----BEGIN" and, after it, "-----END".
bool IsPemText(std::string_view text);

// The blocks of a PEM text with their marker lines, not decoded. One that lacks its end runs to the text's.
struct TPEMFile {
  static TPEMFile Parse(std::string_view text);

  TStrings certificates;
  TSecret private_key;  // only of the type "RSA PRIVATE KEY"
};

// Raises for a text that is not PEM, and for a certificate that cannot be read.
TX509CertificatesChain PemToCertificatesChain(std::string_view text);

// The lenient reader: the certificates up to the first that cannot be read.
TX509CertificatesChain ReadPemCertificates(std::string_view text);
// The same for a file, whose name each certificate keeps.
TX509CertificatesChain PemFileToCertificatesChain(const std::string& path);

std::string ChainToPem(const TX509CertificatesChain& chain);

}  // namespace zorv

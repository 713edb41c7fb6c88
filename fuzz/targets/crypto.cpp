/*
 * Passes the fuzzer's bytes to the PEM readers directly, and to the executable and keytab readers
 * through the temporary file of AsFile.
 */
#include "crypto/executable/properties.h"
#include "crypto/executable/stuffing.h"
#include "crypto/keytab.h"
#include "crypto/pem.h"
#include "target.h"

namespace zorv {

ZORV_FUZZ(pem) {
  TPEMFile::Parse(input);
  ChainToPem(ReadPemCertificates(input));
  PemToCertificatesChain(input);
}

ZORV_FUZZ(pe) {
  const std::string& path = fuzz::AsFile(input);
  GetPeFileProperties(path);
  FindStuffExeCertificate(path);
}

ZORV_FUZZ(keytab) { ReadKeytab(fuzz::AsFile(input)); }

}  // namespace zorv

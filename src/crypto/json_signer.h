#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "crypto/certificate.h"
#include "crypto/private_key.h"

namespace zorv {

struct TSigningOptions {
  TStrings names;           // the members to cover; none means all
  bool join_names = false;  // writes "signed_attributes" as one text with commas
  TDateTime date;           // zero is now
  bool include_certificates = false;
};

// Signs JSON objects in place, and any other data, with an RSA key.
// Whether what the key signs verifies against the chain's first certificate; any key fits an empty chain.
bool KeyFitsChain(const TRSAPrivateKey& key, const TX509CertificatesChain& chain);

class TZorvSigner {
 public:
  // Without a chain, the signer is the certificate that the key's own data held. A key that does not fit the
  // chain raises, since no holder of the certificate could verify what it signs.
  explicit TZorvSigner(TRSAPrivateKey key, TX509CertificatesChain chain = {});

  const TRSAPrivateKey& PrivateKey() const { return key_; }
  const TX509CertificatesChain& Chain() const { return chain_; }
  std::string SignerDescription() const;
  bool HasCodeSigningCertificate() const { return !chain_.empty() && chain_.front().IsCodeSigning(); }
  std::string GetCertificatesPem() const;

  // The raw signature of the data's SHA-256 digest.
  std::string SignDigest(std::string_view data) const { return key_.SignData(data); }
  // Sets the signature's members; when it raises, the document is as it was.
  void SignDocument(TJsonObject& document, const TSigningOptions& options = {}) const;

 private:
  TRSAPrivateKey key_;
  TX509CertificatesChain chain_;
};

}  // namespace zorv

#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/json.h"
#include "crypto/trust_store.h"

namespace zorv {

struct TCheckOptions {
  bool ignore_dates = false;  // of certificates
  TStrings required_names;    // members that the signature must cover
  double ttl_days = 0;        // above 0, the signature may be no older, and no more than a minute ahead
};

// Checks signatures against a trust store, and like it belongs to one thread at a time.
class TZorvSignatureChecker {
 public:
  // Only the first certificate of the text is trusted; the others serve as intermediates.
  explicit TZorvSignatureChecker(std::string_view pem = {});
  explicit TZorvSignatureChecker(std::shared_ptr<TX509Store> store);

  TX509Store& Store() const { return *store_; }

  // A bad signature or signer is a verdict. Only a malformed date or signer certificate raises.
  // Members outside "signed_attributes" are not looked at.
  TVerdict CheckDocument(const TJsonObject& document, const TCheckOptions& options = {}) const;

  // Whether the first of the chain made the raw signature and is trusted. Without a chain, any trusted
  // certificate may have made it. The signer must have been valid at the date; zero is now.
  TVerdict CheckTrustedAuthority(std::string_view data, std::string_view signature,
                                 const TX509CertificatesChain& signer_chain, bool ignore_dates,
                                 TDateTime signing_date = {}) const;

 private:
  TX509CertificatesChain SignerChainOf(const TJsonObject& document) const;

  std::shared_ptr<TX509Store> store_;
};

// Whether the certificate's key made the signature. Neither trust nor dates count.
bool RsaVerifyWithCertificate(std::string_view certificate_pem, std::string_view base64_signature,
                              std::string_view data);

}  // namespace zorv

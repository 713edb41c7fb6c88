#include "crypto/json_signer.h"

#include <unordered_set>

#include "base/encoding.h"
#include "base/format.h"
#include "crypto/canonical_json.h"
#include "crypto/pem.h"

namespace zorv {
namespace {

// Each name once, in order: the chosen members, then the signature's own.
TStrings CoveredNames(const TJsonObject& document, const TSigningOptions& options) {
  TStrings names = options.names.empty() ? document.Names() : options.names;
  if (options.include_certificates) names.emplace_back("signer_certificate");
  names.insert(names.end(), {"signer", "signature_date", "signed_attributes"});
  std::unordered_set<std::string> seen = {"signature"};
  std::erase_if(names, [&](const std::string& name) { return !seen.insert(name).second; });
  return names;
}

std::string JoinNames(const TStrings& names) {
  for (const std::string& name : names) {
    if (Contains(name, ",")) {
      throw EZorvException(Format("Attribute % can not be signed in a list joined with commas", name));
    }
  }
  return StrJoin(names, ",");
}

}  // namespace

bool KeyFitsChain(const TRSAPrivateKey& key, const TX509CertificatesChain& chain) {
  return chain.empty() || key.MatchesCertificate(chain.front());
}

TZorvSigner::TZorvSigner(TRSAPrivateKey key, TX509CertificatesChain chain)
    : key_(std::move(key)), chain_(std::move(chain)) {
  if (!key_.IsRsa()) throw EZorvBadKeyPassword(kNotRsaKeyData);
  if (chain_.empty() && !key_.Certificates().empty()) chain_ = {key_.Certificates().front()};
  if (!KeyFitsChain(key_, chain_)) {
    throw EZorvException(Format("The private key does not belong to the certificate %", SignerDescription()));
  }
}

std::string TZorvSigner::SignerDescription() const {
  if (chain_.empty()) return "Unassigned";
  return Format("% issued by %", chain_.front().SubjectCN(), chain_.front().IssuerNameAlt());
}

std::string TZorvSigner::GetCertificatesPem() const { return ChainToPem(chain_); }

void TZorvSigner::SignDocument(TJsonObject& document, const TSigningOptions& options) const {
  if (chain_.empty()) throw EZorvException(kEmptyCertificateData);
  const TStrings names = CoveredNames(document, options);
  TJsonObject work = document;
  work.Set("signature_date", (options.date > TDateTime() ? options.date : NowUtc()).IsoText() + ".000000");
  work.Set("signer", chain_.front().SubjectCN());
  if (TextInList("signer_fingerprint", names)) work.Set("signer_fingerprint", chain_.front().Fingerprint());
  if (TextInList("signer_certificate", names)) {
    work.Set("signer_certificate", GetCertificatesPem());
  } else if (work.Has("signer_certificate")) {
    work.Set("signer_certificate", nullptr);
  }
  work.Set("signed_attributes", options.join_names ? TJson(JoinNames(names)) : TJson(names));
  work.Set("signature", ToBase64(SignDigest(SignedAttributesText(work))));
  document = std::move(work);
}

}  // namespace zorv

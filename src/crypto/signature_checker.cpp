#include "crypto/signature_checker.h"

#include "base/encoding.h"
#include "base/format.h"
#include "common/date_texts.h"
#include "crypto/canonical_json.h"
#include "crypto/pem.h"

namespace zorv {
namespace {

constexpr auto kClockTolerance = std::chrono::seconds(60);

template <class... Arguments>
TVerdict Refusal(std::string_view format, const Arguments&... arguments) {
  return {false, Format(format, arguments...)};
}

TVerdict CheckCoverage(const TStrings& covered, const TStrings& required_by_caller) {
  if (covered.empty()) return Refusal("Missing signed_attributes information.");
  TStrings required = {"signer", "signed_attributes", "signature_date"};
  required.insert(required.end(), required_by_caller.begin(), required_by_caller.end());
  for (const std::string& name : required) {
    if (name != "signature" && !TextInList(name, covered)) return Refusal("Attribute % must be signed", name);
  }
  return {true};
}

TVerdict CheckAge(TDateTime date, double ttl_days) {
  if (ttl_days <= 0) return {true};
  const TDateTime now = NowUtc();
  if (date > now + kClockTolerance) return Refusal("Signature in the future %", date.Days());
  if (now.Days() - date.Days() > ttl_days) {
    return Refusal("Signature is too old: %. TTL is %s", date.Days(), ttl_days);
  }
  return {true};
}

}  // namespace

TZorvSignatureChecker::TZorvSignatureChecker(std::string_view pem) : store_(std::make_shared<TX509Store>()) {
  store_->AddPemText(pem, TTrust::First);
}

TZorvSignatureChecker::TZorvSignatureChecker(std::shared_ptr<TX509Store> store)
    : store_(store ? std::move(store) : std::make_shared<TX509Store>()) {}

TX509CertificatesChain TZorvSignatureChecker::SignerChainOf(const TJsonObject& document) const {
  const TJson& fingerprint = document[document.Has("signer_fingerprint") ? "signer_fingerprint" : "signer"];
  TX509CertificatesChain chain = store_->GetCertificatesChainFromFingerprint(fingerprint.AsText());
  const TJson& carried = document["signer_certificate"];
  return chain.empty() && !carried.IsNull() ? PemToCertificatesChain(carried.AsText()) : chain;
}

TVerdict TZorvSignatureChecker::CheckDocument(const TJsonObject& document,
                                              const TCheckOptions& options) const {
  if (TVerdict coverage = CheckCoverage(SignedAttributeNames(document), options.required_names); !coverage) {
    return coverage;
  }
  const TDateTime date = ParseDateTimeText(document["signature_date"].AsText());
  if (TVerdict age = CheckAge(date, options.ttl_days); !age) return age;

  const TX509CertificatesChain chain = SignerChainOf(document);
  if (!chain.empty()) {
    if (const TCertVerifyResult trust = store_->IsTrusted(chain, options.ignore_dates); !trust.trusted) {
      return Refusal("ERROR: Signer % (sha256 %) is not trusted. Reason: %.", chain.front().SubjectCN(),
                     chain.front().Fingerprint(), trust.reason);
    }
  }

  const std::string signature = FromBase64(document["signature"].AsText()).value_or("");
  const TVerdict authority =
      CheckTrustedAuthority(SignedAttributesText(document), signature, chain, options.ignore_dates, date);
  if (!authority) {
    return Refusal("ERROR: Signature can not be checked with supplied trusted certificates. Reason: %",
                   authority.reason);
  }
  return {true, Format("OK: Signed properly. Signed on:% (UTC) %", date.IsoText(), authority.reason)};
}

TVerdict TZorvSignatureChecker::CheckTrustedAuthority(std::string_view data, std::string_view signature,
                                                      const TX509CertificatesChain& signer_chain,
                                                      bool ignore_dates, TDateTime signing_date) const {
  const TSignaturePolicy policy{.ignore_dates = ignore_dates, .time = signing_date};
  if (!signer_chain.empty()) {
    if (TVerdict verdict = signer_chain.front().VerifySignature(data, signature, policy); !verdict)
      return verdict;
    const TCertVerifyResult trust = store_->IsTrusted(signer_chain, ignore_dates);
    return {trust.trusted, trust.reason};
  }
  std::string failures;
  for (const TX509Certificate& anchor : store_->TrustedCertificates()) {
    const TVerdict verdict = anchor.VerifySignature(data, signature, policy);
    if (verdict) return {true, Format("Trusted authority: % (%)", anchor.SubjectCN(), anchor.Fingerprint())};
    failures += Format("%: %\r\n", anchor.SubjectCN(), verdict.reason);
  }
  return {false, failures};
}

bool RsaVerifyWithCertificate(std::string_view certificate_pem, std::string_view base64_signature,
                              std::string_view data) {
  const auto certificate =
      IsPemText(certificate_pem) ? TX509Certificate::TryRead(certificate_pem) : std::nullopt;
  if (!certificate) throw EError("Unable to load certificate");
  if (!certificate->PublicKeyHandle()) throw EError("Unable to get pkey rom certificate");
  return certificate->HasSigned(data, FromBase64(base64_signature).value_or(""));
}

}  // namespace zorv

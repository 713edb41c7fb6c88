#include "base/format.h"
#include "common/date_texts.h"
#include "crypto/canonical_json.h"
#include "crypto/json_signer.h"
#include "crypto/signature_checker.h"
#include "fixtures.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

TJsonObject Signed(const std::string& signer,
                   const TSigningOptions& options = {.include_certificates = true}) {
  TJsonObject document{{"name", "a"}, {"other", 1}};
  TZorvSigner(Key(signer), Chain(signer)).SignDocument(document, options);
  return document;
}

TEST(SignedJson, CoversListedNamesAndCountsMissingOnesAsNull) {
  const TJson document = R"({"other":1,"name":"a","signature":"s","signed_attributes":"name,missing"})"_json;
  EXPECT_EQ(SignedAttributesText(document.Members(), {"other"}), R"({"missing":null,"name":"a"})");

  const TZorvSignatureChecker checker(CertificateData("signer.crt"));
  TJsonObject partial = Signed("signer", {.names = {"name", "missing", "signature"}});
  partial.Set("other", 2);
  EXPECT_THAT(
      checker.CheckDocument(partial, {.required_names = {"name", "signature"}}).reason,
      AllOf(StartsWith("OK: Signed properly. Signed on:20"), HasSubstr("Trusted authority: Test Signer (")));
  EXPECT_EQ(checker.CheckDocument(partial, {.required_names = {"other"}}).reason,
            "Attribute other must be signed");
  partial.Set("missing", "added");
  EXPECT_FALSE(checker.CheckDocument(partial));
}

TEST(SignedJson, HonoursCertificateDatesUnlessToldNotTo) {
  const TZorvSignatureChecker checker(CertificateData("ca.crt"));
  EXPECT_TRUE(checker.CheckDocument(Signed("signer")));
  EXPECT_TRUE(checker.CheckDocument(Signed("expired"), {.ignore_dates = true}));
  EXPECT_THAT(checker.CheckDocument(Signed("expired")).reason, HasSubstr("Reason: certificate has expired"));

  const TSigningOptions before_its_time{.date = TDateTime::FromUnixSeconds(0), .include_certificates = true};
  EXPECT_THAT(checker.CheckDocument(Signed("signer", before_its_time)).reason,
              testing::EndsWith("Reason: Error DeprecatedAuthority"));
  EXPECT_FALSE(TZorvSignatureChecker(CertificateData("expired.crt")).CheckDocument(Signed("expired", {})));
}

TEST(SignedJson, TakesTheSigningTimeAsItIs) {
  // A certificate is valid only after its first second, as it is now.
  const TZorvSignatureChecker checker(CertificateData("ca.crt"));
  const TDateTime start = Chain("signer").front().NotBefore();
  const std::pair<TDateTime, const char*> cases[] = {{start, "Reason: Error DeprecatedAuthority"},
                                                     {start + 1s, "OK: Signed properly."}};
  for (const auto& [date, reason] : cases) {
    EXPECT_THAT(checker.CheckDocument(Signed("signer", {.date = date, .include_certificates = true})).reason,
                HasSubstr(reason));
  }
}

TEST(SignedJson, LimitsTheAgeOfASignature) {
  const TZorvSignatureChecker checker(CertificateData("signer.crt"));
  const std::pair<std::chrono::seconds, const char*> cases[] = {
      {50s, "OK"}, {10min, "Signature in the future 4"}, {-47h, "OK"}, {-49h, "Signature is too old: 4"}};
  for (const auto& [shift, reason] : cases) {
    const TJsonObject document = Signed("signer", {.date = NowUtc() + shift});
    EXPECT_THAT(checker.CheckDocument(document, {.ttl_days = 2}).reason, StartsWith(reason));
    EXPECT_TRUE(checker.CheckDocument(document));
  }
  const TDateTime old = NowUtc() - 49h;
  const TJsonObject document = Signed("signer", {.date = old});
  EXPECT_EQ(checker.CheckDocument(document, {.ttl_days = 2}).reason,
            Format("Signature is too old: %. TTL is 2s", ParseDateTimeText(old.IsoText()).Days()));
}

TEST(SignedJson, DescribesItsSigner) {
  const TZorvSigner signer(
      TRSAPrivateKey(CertificateData("signer-chain.crt") + CertificateData("signer.key")));
  EXPECT_EQ(signer.SignerDescription(), "Test Signer issued by CN=Test Intermédiaire,O=Tests");
  EXPECT_TRUE(signer.HasCodeSigningCertificate());
  EXPECT_EQ(TZorvSigner(Key("signer")).SignerDescription(), "Unassigned");
}

}  // namespace
}  // namespace zorv

#include "crypto/trust_store.h"

#include <openssl/x509v3.h>

#include "base/owners.h"
#include "crypto/issuing.h"
#include "fixtures.h"

namespace zorv {
namespace {

TX509Store Trusting(const std::string& name) {
  TX509Store store;
  store.AddCertificate(Certificate(name), true);
  return store;
}

TEST(TrustStore, JudgesChainsAndGivesItsReason) {
  const struct {
    const char *anchor, *signer;
    bool trusted;
    const char* reason;
  } cases[] = {
      {"ca", "signer", true, "Trusted cert: \"Test Root CA\""},
      {"intermediate", "signer", true, "Trusted cert: \"Test Intermédiaire\""},
      {"client", "client", true, "Trusted cert: \"Test Client\""},
      {"other-ca", "signer", false,
       "unable to get local issuer certificate \"Test Intermédiaire\" is not a trusted certificate."},
      {"ca", "expired", false, "certificate has expired \"Test Root CA\" is not a trusted certificate."},
      {"ca", "misissued", false, "invalid CA certificate \"Test Root CA\" is not a trusted certificate."},
      {"ca", "self-signed", false, "self-signed certificate \"Self Signed\" is not a trusted certificate."}};
  for (const auto& test : cases) {
    const TCertVerifyResult result = Trusting(test.anchor).IsTrusted(Chain(test.signer));
    EXPECT_EQ(result.trusted, test.trusted) << test.reason;
    EXPECT_EQ(result.reason, test.reason);
  }
}

TEST(TrustStore, KeepsAVerdictOnlyForTheSameQuestion) {
  TX509Store store = Trusting("ca");
  EXPECT_TRUE(store.IsTrusted(Chain("expired"), true).trusted);
  EXPECT_FALSE(store.IsTrusted(Chain("expired"), false).trusted);
  EXPECT_FALSE(store.IsTrusted({Certificate("signer")}).trusted);
  EXPECT_TRUE(store.IsTrusted(Chain("signer")).trusted);
  store.AddCertificate(Certificate("intermediate"), false);
  EXPECT_TRUE(store.IsTrusted({Certificate("signer")}).trusted);
}

TEST(TrustStore, TrustsTheFirstCertificateOfEachFile) {
  const TScratchFolder folder;
  folder.Write("a.pem", CertificateData("client.crt") + CertificateData("ca.crt"));
  folder.Write("b.CRT", CertificateData("signer-chain.crt"));
  folder.Write("c.crt",
               "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" + CertificateData("ec.crt"));
  folder.Write("d.txt", CertificateData("other-ca.crt"));
  folder.Write("e.crt/inner.crt", CertificateData("other-ca.crt"));
  TX509Store store = TX509Store::FromDirectory(folder.Path());
  EXPECT_THAT(store.TrustedSubjectNames(), ElementsAre("CN=Test Signer,O=Tests", "CN=Test Client,O=Tests"));
  EXPECT_EQ(store.Certificates().size(), 4u);
  EXPECT_THAT(NamesOf(store.GetCertificatesChainFromFingerprint(Certificate("signer").Fingerprint())),
              ElementsAre("Test Signer", "Test Intermédiaire", "Test Root CA"));

  EXPECT_FALSE(store.AddCertificatePem(CertificateData("ca.crt"), false));
  EXPECT_TRUE(store.AddCertificatePem(Certificate("ca").ToDer(), true));
  EXPECT_EQ(store.AddPemFromDirectory(folder.Path(), TTrust::All), 1);
  EXPECT_EQ(store.AddPemFromDirectory(folder / "missing", TTrust::All), 0);
  EXPECT_EQ(store.AddPemFromFile(folder / "missing", TTrust::All), 0);
}

TX509Certificate WithKeyIds(const std::string& own, const std::string& authority) {
  const TRSAPrivateKey key = Key("ca");
  const TX509Certificate draft = MakeSelfSignedCertificate(key, own);
  for (const auto& [nid, der] : {std::pair(NID_subject_key_identifier, "DER:0401" + own),
                                 std::pair(NID_authority_key_identifier, "DER:30038001" + authority)}) {
    const TOwned<X509_EXTENSION, X509_EXTENSION_free> extension(
        X509V3_EXT_conf_nid(nullptr, nullptr, nid, der.c_str()));
    X509_add_ext(draft.Handle(), extension.get(), -1);
  }
  X509_sign(draft.Handle(), key.Handle(), EVP_sha256());
  return TX509Certificate(draft.ToDer());
}

TEST(TrustStore, LeavesACycleOfIssuers) {
  const TX509CertificatesChain ring = {WithKeyIds("01", "02"), WithKeyIds("02", "03"), WithKeyIds("03", "04"),
                                       WithKeyIds("04", "02")};
  TX509Store store;
  store.AddCertificates(ring, TTrust::None);
  EXPECT_EQ(store.GetCertificatesChainFromFingerprint(ring[0].Fingerprint()), ring);
  EXPECT_FALSE(ring[0].IsSelfSigned());
}

}  // namespace
}  // namespace zorv

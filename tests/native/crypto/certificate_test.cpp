#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "crypto/issuing.h"
#include "crypto/openssl_io.h"
#include "fixtures.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr char kBadPassword[] = "Can't decrypt private key with given password";

TEST(Certificate, TellsItsFields) {
  const TX509Certificate wildcard = Certificate("wildcard");
  EXPECT_EQ(wildcard.SubjectName(), "CN=*.example.test,O=Tests");
  EXPECT_EQ(wildcard.SubjectOneLine(), "/O=Tests/CN=*.example.test");
  EXPECT_EQ(wildcard.SubjectO(), "Tests");
  EXPECT_EQ(wildcard.IssuerCN(), "Test Intermédiaire");
  EXPECT_EQ(wildcard.IssuerName(), "CN=Test Interm\\C3\\A9diaire,O=Tests");
  EXPECT_EQ(wildcard.IssuerNameAlt(), "CN=Test Intermédiaire,O=Tests");
  EXPECT_EQ(wildcard.IssuerOneLine(), "/O=Tests/CN=Test Interm\\xC3\\xA9diaire");
  EXPECT_THAT(wildcard.SubjectAltNames(), ElementsAre("*.example.test", "example.test"));
  EXPECT_THAT(Certificate("server").SubjectAltNames(), ElementsAre("localhost"));
  EXPECT_EQ(wildcard.NotAfter().IsoText(), "2060-01-01T00:00:00");
  EXPECT_TRUE(wildcard.IsValidNow());
  EXPECT_FALSE(wildcard.IsValidAt(wildcard.NotAfter()));
  EXPECT_EQ(Certificate("ca").SerialNumber(), "0a:01");
  // This one names its issuer by key, name and serial number.
  EXPECT_EQ(Certificate("ec").AuthorityKeyId(), Certificate("ca").SubjectKeyId());
  EXPECT_EQ(Certificate("ca").SubjectKeyId().size(), 59u);

  const std::pair<const char*, const char*> roles[] = {
      {"ca", "A...S"},     {"intermediate", "A...."}, {"signer", ".C..."},     {"server", "..V.."},
      {"client", "...L."}, {"plain-signer", "....."}, {"self-signed", ".CV.S"}};
  for (const auto& [name, expected] : roles) {
    const TX509Certificate it = Certificate(name);
    EXPECT_EQ(std::string({".A"[it.IsCA()], ".C"[it.IsCodeSigning()], ".V"[it.IsTlsServer()],
                           ".L"[it.IsTlsClient()], ".S"[it.IsSelfSigned()]}),
              expected);
  }
}

TEST(Certificate, LoadsEveryFormAndSurvivesDamage) {
  const TX509Certificate signer = Certificate("signer");
  EXPECT_EQ(TX509Certificate(signer.ToDer()), signer);
  EXPECT_EQ(signer.ToPem(), CertificateData("signer.crt"));
  for (const char* name : {"signer.p12", "signer-old.p12"}) {
    const std::string data = CertificateData(name);
    EXPECT_EQ(Pkcs12ToCertificatesChain(data, kTestKeyPassword), Chain("signer"));
    EXPECT_EQ(TX509Certificate(data, kTestKeyPassword), signer);
    EXPECT_TRUE(TRSAPrivateKey(data, TSecret(kTestKeyPassword)).MatchesCertificate(signer));
    EXPECT_THAT(Pkcs12ToCertificatesChain(data, "wrong"), IsEmpty());
    EXPECT_THAT(Pkcs12ToCertificatesChain(data, ""), IsEmpty());
  }
  EXPECT_EQ(ERROR_OF(TX509Certificate("")), "Unable to read certificate/key data. PEM data is empty");
  EXPECT_THROW(TX509Certificate(CertificateData("signer.key")), EZorvBadKeyPassword);
  const std::string der = signer.ToDer();
  for (size_t size = 1; size < der.size(); size += 37) {
    EXPECT_EQ(ERROR_OF(TX509Certificate(der.substr(0, size))),
              "Unable to read certificate/key data. This is not a PEM encoded data");
  }
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST(Pem, SplitsAroundKeysAndStrayMarkers) {
  const std::string key = "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----";
  const std::string text = "-----END CERTIFICATE-----\n" + CertificateData("signer.crt") + key + "\nnote\n" +
                           CertificateData("ca.crt");
  EXPECT_THAT(NamesOf(PemToCertificatesChain(text)), ElementsAre("Test Signer", "Test Root CA"));
  EXPECT_EQ(TPEMFile::Parse(text).private_key.Reveal(), key);
  EXPECT_EQ(TPEMFile::Parse(text + "-----BEGIN CERTIFICATE-----\nAA").certificates.back(),
            "-----BEGIN CERTIFICATE-----\nAA");
  EXPECT_THROW(PemToCertificatesChain("-----END -----BEGIN"), EPEMFile);
}

TEST(PrivateKey, DecodesAtFirstUseAndForgetsItsPassword) {
  const std::string encrypted = CertificateData("signer-encrypted.key");
  EXPECT_THROW(TRSAPrivateKey(encrypted, TSecret("wrong")), EZorvBadKeyPassword);
  EXPECT_EQ(ERROR_OF(TRSAPrivateKey("no key")), kBadPassword);
  EXPECT_EQ(ERROR_OF(TRSAPrivateKey(encrypted).Handle()), kBadPassword);

  TRSAPrivateKey key = TRSAPrivateKey::FromFile(CertificatePath("signer-encrypted.key"));
  std::vector<std::optional<TSecret>> answers = {std::nullopt, TSecret("wrong"), TSecret(kTestKeyPassword)};
  size_t asked = 0;
  key.SetPassword(TSecret(kTestKeyPassword));
  key.SetPasswordCallback([&](const std::string& file) {
    EXPECT_EQ(file, key.FileName());
    return answers.at(asked++);
  });
  EXPECT_EQ(ERROR_OF(key.Handle()), kBadPassword);
  EXPECT_EQ(key.ToJsonForDebug(), std::string("error: ") + kBadPassword);
  EXPECT_TRUE(key.MatchesCertificate(Certificate("signer")));
  EXPECT_FALSE(key.MatchesCertificate(Certificate("ca")));
  EXPECT_EQ(key.Decrypt(Certificate("signer").EncryptOaep("text")), "text");
}

TEST(PrivateKey, IsSavedUnderItsStoredPassword) {
  const TScratchFolder folder;
  TRSAPrivateKey key(CertificateData("signer-encrypted.key"));
  key.SetPassword(TSecret(kTestKeyPassword));
  key.SaveToFile(folder / "saved.key");
  EXPECT_FALSE(TRSAPrivateKey::TryRead(FileToString(key.FileName()), ""));
  EXPECT_TRUE(TRSAPrivateKey::TryRead(FileToString(key.FileName()), kTestKeyPassword));
  EXPECT_EQ(key.ToPem().Reveal(), CertificateData("signer.key"));
}

TEST(Issuing, MakesACertificateAndARequestForItsKey) {
  const TRSAPrivateKey key = TRSAPrivateKey::Generate(1024);
  const TX509Certificate certificate(MakeSelfSignedCertificate(key, "127.0.0.1").ToPem());
  EXPECT_TRUE(certificate.IsValidNow() && certificate.IsTlsServer() && key.MatchesCertificate(certificate));
  EXPECT_EQ(X509_verify(certificate.Handle(), key.Handle()), 1);
  EXPECT_EQ(certificate.VerifySignature("a", key.SignData("a"), {.allow_self_signed = false}).reason,
            "Error ValidSelfSigned");

  const std::string pem = MakeClientCertificateRequest(key, "alice");
  const TOwned<X509_REQ, X509_REQ_free> request(
      PEM_read_bio_X509_REQ(BioOver(pem).get(), nullptr, nullptr, nullptr));
  ASSERT_EQ(X509_REQ_verify(request.get(), key.Handle()), 1);
  EXPECT_THAT(CaptureBio([&](BIO* out) { return X509_REQ_print(out, request.get()); }),
              AllOf(HasSubstr("Subject: CN=alice\n"), HasSubstr("TLS Web Client Authentication")));
}

}  // namespace
}  // namespace zorv

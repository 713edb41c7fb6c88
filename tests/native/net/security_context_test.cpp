#include "net/security_context.h"

#include <openssl/x509.h>

#include "crypto/digest.h"
#include "crypto/issuing.h"
#include "native/testing.h"

namespace zorv {
namespace {

// RFC 5929: the hash of the certificate's signature, but SHA-256 in place of MD5 and SHA-1.
TEST(ChannelBindings, FollowTheSignaturesHashButNoWeakOne) {
  const TRSAPrivateKey key = TRSAPrivateKey::Generate(1024);
  const std::pair<const EVP_MD*, THashKind> cases[] = {{EVP_sha1(), THashKind::Sha256},
                                                       {EVP_sha256(), THashKind::Sha256},
                                                       {EVP_sha384(), THashKind::Sha384},
                                                       {EVP_sha512(), THashKind::Sha512}};
  for (const auto& [signing, bound] : cases) {
    const TX509Certificate made = MakeSelfSignedCertificate(key, "host");
    ASSERT_GT(X509_sign(made.Handle(), key.Handle(), signing), 0);
    const TX509Certificate certificate(made.ToPem());
    EXPECT_EQ(TlsChannelBindings(certificate), "tls-server-end-point:" + Digest(bound, certificate.ToDer()))
        << EVP_MD_get0_name(signing);
  }
}

}  // namespace
}  // namespace zorv

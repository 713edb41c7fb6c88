#include "crypto/issuing.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "base/format.h"
#include "crypto/openssl_io.h"
#include "crypto/random.h"

namespace zorv {
namespace {

using TExtension = TOwned<X509_EXTENSION, X509_EXTENSION_free>;

void Check(int result) { CheckOpenSsl(result, "Unable to make a certificate or request"); }

void FreeExtensions(X509_EXTENSIONS* list) { sk_X509_EXTENSION_pop_free(list, X509_EXTENSION_free); }

TExtension ExtendedUsage(const char* usage) {
  TExtension extension(X509V3_EXT_conf_nid(nullptr, nullptr, NID_ext_key_usage, usage));
  Check(extension != nullptr);
  return extension;
}

// Naming the string type spares long user names the limit of 64 characters.
void SetCommonName(X509_NAME* name, std::string_view text) {
  Check(X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_UTF8STRING, UnsignedData(text),
                                   OpenSslSize(text.size()), -1, 0));
}

void SetDate(ASN1_TIME* field, TDateTime date) {
  const TCalendarTime day = date.Calendar();
  Check(
      ASN1_TIME_set_string_X509(field, Sprintf("%04d%02d%02d000000Z", day.year, day.month, day.day).c_str()));
}

}  // namespace

TX509Certificate MakeSelfSignedCertificate(const TRSAPrivateKey& key, std::string_view common_name) {
  const TOwned<X509, X509_free> owner(X509_new());
  X509* certificate = owner.get();
  Check(certificate && X509_set_version(certificate, X509_VERSION_3));
  const auto serial = TByteReader(RandomBytes(sizeof(uint64_t))).ReadBigEndian<uint64_t>();
  Check(ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate), serial | 1));
  SetCommonName(X509_get_subject_name(certificate), common_name);
  SetCommonName(X509_get_issuer_name(certificate), common_name);
  SetDate(X509_getm_notBefore(certificate), NowUtc() - std::chrono::days(1));
  SetDate(X509_getm_notAfter(certificate), NowUtc() + std::chrono::days(3650));
  Check(X509_add_ext(certificate, ExtendedUsage("serverAuth").get(), -1));
  Check(X509_set_pubkey(certificate, key.Handle()));
  Check(X509_sign(certificate, key.Handle(), EVP_sha256()));
  return TX509Certificate::FromHandle(certificate);
}

std::string MakeClientCertificateRequest(const TRSAPrivateKey& key, std::string_view common_name) {
  const TOwned<X509_REQ, X509_REQ_free> request(X509_REQ_new());
  const TOwned<X509_EXTENSIONS, FreeExtensions> extensions(sk_X509_EXTENSION_new_null());
  X509_EXTENSIONS* list = extensions.get();
  Check(request && list && X509v3_add_ext(&list, ExtendedUsage("clientAuth").get(), -1));
  Check(X509_REQ_add_extensions(request.get(), list));
  SetCommonName(X509_REQ_get_subject_name(request.get()), common_name);
  Check(X509_REQ_set_pubkey(request.get(), key.Handle()));
  Check(X509_REQ_sign(request.get(), key.Handle(), EVP_sha256()));
  return CaptureBio([&](BIO* out) { return PEM_write_bio_X509_REQ(out, request.get()); });
}

}  // namespace zorv

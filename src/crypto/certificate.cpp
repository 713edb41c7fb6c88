#include "crypto/certificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "base/encoding.h"
#include "base/json_text.h"
#include "base/secret.h"
#include "crypto/openssl_io.h"
#include "crypto/pem.h"
#include "crypto/pkcs12.h"
#include "crypto/rsa_encryption.h"
#include "platform/files.h"

namespace zorv {
namespace {

void FreeMemory(void* block) { OPENSSL_free(block); }

std::string_view BytesOf(const ASN1_STRING* text) {
  return ViewOfBytes(ASN1_STRING_get0_data(text), static_cast<size_t>(ASN1_STRING_length(text)));
}

TX509Certificate ReadOrRaise(std::string_view data, std::string_view password) {
  if (data.empty()) throw EZorvException(kEmptyCertificateData);
  if (std::optional<TX509Certificate> certificate = TX509Certificate::TryRead(data)) return *certificate;
  const TX509CertificatesChain bundled = Pkcs12ToCertificatesChain(data, password);
  if (!bundled.empty()) return bundled.front();
  if (IsPemText(data)) throw EZorvBadKeyPassword(kUnreadableKeyData);
  throw EZorvException("Unable to read certificate/key data. This is not a PEM encoded data");
}

std::string NameEntry(const X509_NAME* name, int nid) {
  const auto quiet = DiscardOpenSslErrors();
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) return "";
  unsigned char* text = nullptr;
  const int size = ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)));
  const TOwned<unsigned char, FreeMemory> owner(text);
  return size > 0 ? std::string(ViewOfBytes(text, static_cast<size_t>(size))) : "";
}

std::string NameText(const X509_NAME* name, unsigned long flags) {
  return CaptureBio([&](BIO* out) { return X509_NAME_print_ex(out, name, 0, flags) >= 0; });
}

std::string NameOnOneLine(const X509_NAME* name) {
  const TOwned<char, FreeMemory> text(X509_NAME_oneline(name, nullptr, 0));
  return CheckOpenSsl(text.get(), "Unable to print a name");
}

// Empty for an extension that is missing or malformed.
std::string ExtensionText(const X509* certificate, int nid) {
  const auto quiet = DiscardOpenSslErrors();
  const int index = X509_get_ext_by_NID(certificate, nid, -1);
  if (index < 0) return "";
  return CaptureBio([&](BIO* out) {
    X509V3_EXT_print(out, X509_get_ext(certificate, index), 0, 0);
    return true;
  });
}

// The zero date for one that is malformed.
TDateTime DateOf(const ASN1_TIME* time) {
  const auto quiet = DiscardOpenSslErrors();
  tm parts{};
  if (ASN1_TIME_to_tm(time, &parts) <= 0) return {};
  return TDateTime::FromCalendar({parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                                  parts.tm_min, parts.tm_sec})
      .value_or(TDateTime());
}

// OpenSSL reports every usage for a certificate without the extension.
bool HasExtendedUsage(X509* certificate, uint32_t usage) {
  const auto quiet = DiscardOpenSslErrors();
  return (X509_get_extension_flags(certificate) & EXFLAG_XKUSAGE) &&
         (X509_get_extended_key_usage(certificate) & usage);
}

}  // namespace

TX509Certificate::TX509Certificate(std::shared_ptr<X509> handle)
    : handle_(std::move(handle)), fingerprint_(Fingerprint(THashKind::Sha256)) {}

TX509Certificate::TX509Certificate(std::string_view data, std::string_view password)
    : TX509Certificate(ReadOrRaise(data, password)) {}

TX509Certificate TX509Certificate::FromFile(const std::string& path, std::string_view password) {
  const TSecret data(FileToString(path));  // the file may hold the key too
  TX509Certificate certificate(data.Reveal(), password);
  certificate.file_name_ = path;
  return certificate;
}

TX509Certificate TX509Certificate::FromHandle(X509* handle) {
  CheckOpenSsl(handle && X509_up_ref(handle), "Unable to load certificate");
  return TX509Certificate(std::shared_ptr<X509>(handle, X509_free));
}

std::optional<TX509Certificate> TX509Certificate::TryRead(std::string_view data) {
  const auto quiet = DiscardOpenSslErrors();
  const unsigned char* bytes = UnsignedData(data);
  X509* handle = d2i_X509(nullptr, &bytes, OpenSslSize(data.size()));
  if (!handle) handle = PEM_read_bio_X509(BioOver(data).get(), nullptr, GivePassword, nullptr);
  if (!handle) return std::nullopt;
  return TX509Certificate(std::shared_ptr<X509>(handle, X509_free));
}

EVP_PKEY* TX509Certificate::PublicKeyHandle() const {
  const auto quiet = DiscardOpenSslErrors();
  return X509_get0_pubkey(Handle());
}

void TX509Certificate::SaveToFile(const std::string& path) {
  StringToFile(path.empty() ? file_name_ : path, ToPem());
  if (!path.empty()) file_name_ = path;
}

std::string TX509Certificate::ToPem() const {
  return CaptureBio([&](BIO* out) { return PEM_write_bio_X509(out, Handle()); });
}

std::string TX509Certificate::ToDer() const {
  return CaptureBio([&](BIO* out) { return i2d_X509_bio(out, Handle()); });
}

std::string TX509Certificate::ToJsonForDebug() const try {
  return JsonToText(
      TJsonObject{{"subject", SubjectCN()}, {"issuer", IssuerNameAlt()}, {"fingerprint", fingerprint_}});
} catch (const std::exception& error) {
  return std::string("error: ") + error.what();
}

std::string TX509Certificate::Fingerprint(THashKind kind) const { return HexDigest(kind, ToDer()); }

std::string TX509Certificate::SerialNumber() const {
  TStrings bytes;
  for (const char byte : BytesOf(X509_get0_serialNumber(Handle()))) bytes.push_back(ToHex({&byte, 1}));
  return StrJoin(bytes, ":");
}

std::string TX509Certificate::SubjectKeyId() const {
  return ExtensionText(Handle(), NID_subject_key_identifier);
}

std::string TX509Certificate::AuthorityKeyId() const {
  constexpr std::string_view kPrefix = "keyid:";
  const std::string text = ExtensionText(Handle(), NID_authority_key_identifier);
  const std::string_view line = SplitOnce(text, "\n").first;
  return std::string(line.substr(StartsWithIgnoreCase(line, kPrefix) ? kPrefix.size() : 0));
}

TStrings TX509Certificate::SubjectAltNames() const {
  const auto quiet = DiscardOpenSslErrors();
  const TOwned<GENERAL_NAMES, GENERAL_NAMES_free> names(
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(Handle(), NID_subject_alt_name, nullptr, nullptr)));
  TStrings hosts;
  for (int i = 0; i < sk_GENERAL_NAME_num(names.get()); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(names.get(), i);
    if (name->type == GEN_DNS) hosts.emplace_back(BytesOf(name->d.dNSName));
  }
  return hosts;
}

std::string TX509Certificate::SubjectCN() const {
  return NameEntry(X509_get_subject_name(Handle()), NID_commonName);
}

std::string TX509Certificate::SubjectO() const {
  return NameEntry(X509_get_subject_name(Handle()), NID_organizationName);
}

std::string TX509Certificate::IssuerCN() const {
  return NameEntry(X509_get_issuer_name(Handle()), NID_commonName);
}

std::string TX509Certificate::SubjectName() const {
  return NameText(X509_get_subject_name(Handle()), XN_FLAG_RFC2253);
}

std::string TX509Certificate::IssuerName() const {
  return NameText(X509_get_issuer_name(Handle()), XN_FLAG_RFC2253);
}

std::string TX509Certificate::IssuerNameAlt() const {
  return NameText(X509_get_issuer_name(Handle()), XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
}

std::string TX509Certificate::SubjectOneLine() const {
  return NameOnOneLine(X509_get_subject_name(Handle()));
}

std::string TX509Certificate::IssuerOneLine() const { return NameOnOneLine(X509_get_issuer_name(Handle())); }

TDateTime TX509Certificate::NotBefore() const { return DateOf(X509_get0_notBefore(Handle())); }

TDateTime TX509Certificate::NotAfter() const { return DateOf(X509_get0_notAfter(Handle())); }

bool TX509Certificate::IsValidAt(TDateTime time) const {
  const TDateTime start = NotBefore();
  const TDateTime end = NotAfter();
  return (start.IsZero() || start < time) && (end.IsZero() || time < end);
}

bool TX509Certificate::IsCA() const {
  const auto quiet = DiscardOpenSslErrors();
  return X509_get_extension_flags(Handle()) & EXFLAG_CA;
}

bool TX509Certificate::IsCodeSigning() const { return HasExtendedUsage(Handle(), XKU_CODE_SIGN); }

bool TX509Certificate::IsTlsServer() const { return HasExtendedUsage(Handle(), XKU_SSL_SERVER); }

bool TX509Certificate::IsTlsClient() const { return HasExtendedUsage(Handle(), XKU_SSL_CLIENT); }

bool TX509Certificate::IsSelfSigned() const {
  const std::string authority = AuthorityKeyId();
  return authority == SubjectKeyId() || (authority.empty() && SubjectName() == IssuerName());
}

bool TX509Certificate::HasSigned(std::string_view data, std::string_view signature) const {
  const auto quiet = DiscardOpenSslErrors();
  const TOwned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
  if (!context) throw EError("Unable to create mdctx");
  EVP_PKEY* key = PublicKeyHandle();
  return key && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key) > 0 &&
         EVP_DigestVerify(context.get(), UnsignedData(signature), signature.size(), UnsignedData(data),
                          data.size()) > 0;
}

TVerdict TX509Certificate::VerifySignature(std::string_view data, std::string_view signature,
                                           const TSignaturePolicy& policy) const {
  const TDateTime time = policy.time.IsZero() ? NowUtc() : policy.time;
  if (!policy.ignore_dates && !IsValidAt(time)) return {false, "Error DeprecatedAuthority"};
  if (!HasSigned(data, signature)) return {false, "Error InvalidSignature"};
  if (!policy.allow_self_signed && IsSelfSigned()) return {false, "Error ValidSelfSigned"};
  return {true};
}

std::string TX509Certificate::Encrypt(std::string_view data) const {
  return HybridEncrypt(PublicKeyHandle(), data);
}

std::string TX509Certificate::EncryptOaep(std::string_view data) const {
  return OaepEncrypt(PublicKeyHandle(), data);
}

}  // namespace zorv

#pragma once

#include <openssl/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"
#include "base/errors.h"
#include "base/text.h"
#include "crypto/digest.h"

namespace zorv {

// A key that its password does not open, or data that holds no key.
class EZorvBadKeyPassword : public EError {
 public:
  using EError::EError;
};

inline constexpr char kEmptyCertificateData[] = "Unable to read certificate/key data. PEM data is empty";
inline constexpr char kUnreadableKeyData[] =
    "Unable to read key data. Either supplied password is wrong or not proper key data (must be PKCS#8 or "
    "PKCS#12)";
inline constexpr char kNotRsaKeyData[] = "Unable to read key data. The key is not an RSA key";

// The answer of a check, and its reason for people.
struct TVerdict {
  bool passed = false;
  std::string reason;

  explicit operator bool() const { return passed; }
};

struct TSignaturePolicy {
  bool ignore_dates = false;
  bool allow_self_signed = true;
  TDateTime time;  // when the certificate must be valid; zero is now
};

// An X.509 certificate with a key of any type. It never changes, so copies share it, also between threads.
class TX509Certificate {
 public:
  // The first certificate of PEM, DER or PKCS#12 data.
  explicit TX509Certificate(std::string_view data, std::string_view password = {});
  static TX509Certificate FromFile(const std::string& path, std::string_view password = {});
  // Takes a reference of its own.
  static TX509Certificate FromHandle(X509* handle);
  // The first certificate of PEM or DER data; nothing when it cannot be read.
  static std::optional<TX509Certificate> TryRead(std::string_view data);

  // Both stay owned by the certificate. The key is null when OpenSSL does not know its type.
  X509* Handle() const { return handle_.get(); }
  EVP_PKEY* PublicKeyHandle() const;

  // The file that it was read from or last saved to.
  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string path) { file_name_ = std::move(path); }
  // As PEM; an empty path stands for FileName().
  void SaveToFile(const std::string& path);

  std::string ToPem() const;
  std::string ToDer() const;
  std::string ToJsonForDebug() const;

  // In lower-case hexadecimal. The SHA-256 one is what identifies a certificate.
  const std::string& Fingerprint() const { return fingerprint_; }
  std::string Fingerprint(THashKind kind) const;
  bool operator==(const TX509Certificate& other) const { return fingerprint_ == other.fingerprint_; }

  std::string SerialNumber() const;  // "0a:1b"
  std::string SubjectKeyId() const;  // "0A:1B", or empty
  std::string AuthorityKeyId() const;
  TStrings SubjectAltNames() const;  // the DNS names

  std::string SubjectCN() const;
  std::string SubjectO() const;
  std::string IssuerCN() const;
  // RFC 2253, with the bytes outside ASCII escaped; the "Alt" form keeps UTF-8.
  std::string SubjectName() const;
  std::string IssuerName() const;
  std::string IssuerNameAlt() const;
  std::string SubjectOneLine() const;  // "/O=Example/CN=Name"
  std::string IssuerOneLine() const;

  TDateTime NotBefore() const;
  TDateTime NotAfter() const;
  // Strictly between the two dates.
  bool IsValidAt(TDateTime time) const;
  bool IsValidNow() const { return IsValidAt(NowUtc()); }

  bool IsCA() const;
  bool IsCodeSigning() const;
  bool IsTlsServer() const;
  bool IsTlsClient() const;
  // Judged by key identifiers and names alone, so no ground for trust.
  bool IsSelfSigned() const;

  // Whether this certificate's key made the raw SHA-256 signature.
  bool HasSigned(std::string_view data, std::string_view signature) const;
  // The same, and the certificate must meet the policy. The reason is "Error InvalidSignature" or the like.
  TVerdict VerifySignature(std::string_view data, std::string_view signature,
                           const TSignaturePolicy& policy = {}) const;

  // Data of any size, in the hybrid form of docs/cryptography.md.
  std::string Encrypt(std::string_view data) const;
  // Plain RSA-OAEP, for data shorter than the key.
  std::string EncryptOaep(std::string_view data) const;

 private:
  explicit TX509Certificate(std::shared_ptr<X509> handle);

  std::shared_ptr<X509> handle_;
  std::string fingerprint_;
  std::string file_name_;
};

// The end entity first, then the certificates that issued it.
using TX509CertificatesChain = std::vector<TX509Certificate>;

}  // namespace zorv

#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/certificate.h"

namespace zorv {

// Which certificates of a list become anchors. The others are only known, as possible intermediates.
enum class TTrust { None, First, All };

struct TCertVerifyResult {
  bool trusted = false;
  std::string reason;
  std::optional<TX509Certificate> issuer;  // the top of the chain that could be built
};

// Decides whether a chain ends in a trusted certificate. It only grows, and belongs to one thread at a time.
class TX509Store {
 public:
  // Trusts the first certificate of each "*.crt" and "*.pem" file.
  static TX509Store FromDirectory(const std::string& folder);

  // False when nothing changes: the certificate is known already, and does not newly become an anchor.
  bool AddCertificate(const TX509Certificate& certificate, bool trusted);
  // The first certificate of PEM or DER data.
  bool AddCertificatePem(std::string_view data, bool trusted);

  // These count what they add. Each file is a list of its own; one that cannot be read adds nothing.
  int AddCertificates(const TX509CertificatesChain& certificates, TTrust trust);
  int AddPemText(std::string_view text, TTrust trust);
  int AddPemFromFile(const std::string& path, TTrust trust);
  int AddPemFromFileMask(const std::string& path_with_mask, TTrust trust);
  int AddPemFromDirectory(const std::string& folder, TTrust trust);

  // All in the order of their addition.
  const TX509CertificatesChain& Certificates() const { return certificates_; }
  const TX509CertificatesChain& TrustedCertificates() const { return anchors_; }
  TStrings TrustedFingerprints() const;
  TStrings TrustedSubjectNames() const;

  // Null when there is none. The pointer lasts until the next addition.
  const TX509Certificate* FindCertificate(std::string_view fingerprint) const;
  // Of several with that identifier, the first that was valid when the next came.
  const TX509Certificate* FindBySubjectKeyId(std::string_view key_id) const;
  // That certificate and its issuers by key identifier, as far as they are known. Nothing is verified.
  TX509CertificatesChain GetCertificatesChainFromFingerprint(std::string_view fingerprint) const;

  // Verifies the first certificate; the others are candidate intermediates. Verdicts are kept for ten
  // minutes, because an index has the same signer checked for every package.
  TCertVerifyResult IsTrusted(const TX509CertificatesChain& chain, bool ignore_dates = false);

  // The anchors, for OpenSSL. It stays owned by this store, until the next addition.
  X509_STORE* OpenSslStore();

  std::string ToJsonForDebug() const;

 private:
  struct TEntry {
    size_t position;  // in certificates_
    bool trusted;
  };
  struct TCachedVerdict {
    TCertVerifyResult result;
    std::chrono::steady_clock::time_point expiry;
  };

  bool IsAnchor(const TX509Certificate& certificate) const;
  void IndexByKeyId(size_t position);
  TCertVerifyResult Verify(const TX509CertificatesChain& chain, bool ignore_dates);

  TX509CertificatesChain certificates_;
  TX509CertificatesChain anchors_;
  std::map<std::string, TEntry, std::less<>> by_fingerprint_;
  std::map<std::string, size_t, std::less<>> by_key_id_;
  std::map<std::string, TCachedVerdict> verdicts_;
  std::shared_ptr<X509_STORE> openssl_store_;
};

}  // namespace zorv

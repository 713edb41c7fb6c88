#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"
#include "crypto/certificate.h"
#include "crypto/pkcs12.h"

namespace zorv {

// Asks for the password of a key file; nothing is a refusal.
using TKeyPasswordCallback = std::function<std::optional<TSecret>(const std::string& file_name)>;

// A private key from PEM, DER, PKCS#8 or PKCS#12 data. Keys of other types than RSA load too, for TLS.
//
// An encrypted key can be handed around before anybody has typed its password: it is decoded at first use,
// with the stored password and then with the callback's. When neither opens it, the use raises
// EZorvBadKeyPassword. Until it is decoded, a key belongs to one thread.
class TRSAPrivateKey {
 public:
  // Decodes at once, unless the data is encrypted PEM and there is no password.
  explicit TRSAPrivateKey(std::string_view data, TSecret password = {});
  // The file is read at first use.
  static TRSAPrivateKey FromFile(std::string path, TSecret password = {});
  // Decodes at once; nothing when that fails.
  static std::optional<TRSAPrivateKey> TryRead(std::string_view data, std::string_view password);
  static TRSAPrivateKey Generate(unsigned bits = 2048);

  const std::string& FileName() const { return file_name_; }
  void SetFileName(std::string path) { file_name_ = std::move(path); }

  // The password is wiped after the next attempt to decode, and by setting a callback.
  void SetPassword(TSecret password) { password_ = std::move(password); }
  void SetPasswordCallback(TKeyPasswordCallback callback);

  // It stays owned by the key.
  EVP_PKEY* Handle() const { return Decoded().key.get(); }
  // The certificates that the key's data held, its own first; none when its own was not among them.
  const TX509CertificatesChain& Certificates() const { return Decoded().certificates; }
  bool IsRsa() const;
  bool MatchesCertificate(const TX509Certificate& certificate) const;

  // The raw signature, by PKCS#1 v1.5 with SHA-256.
  std::string SignData(std::string_view data) const;
  // Reads both forms that TX509Certificate writes. Data that does not decrypt gives an empty text.
  std::string Decrypt(std::string_view data) const;

  // PKCS#8, encrypted with this password or else the stored one; in the clear when there is neither.
  TSecret ToPem(const TSecret& password = {}) const;
  // As ToPem, for the owner's eyes only. An empty path stands for FileName().
  void SaveToFile(const std::string& path, const TSecret& password = {});
  std::string ToJsonForDebug() const;

 private:
  TRSAPrivateKey() = default;
  const TKeyAndCertificates& Decoded() const;

  std::string file_name_;
  TKeyPasswordCallback on_password_;
  mutable TSecret data_;
  mutable TSecret password_;
  mutable TKeyAndCertificates decoded_;
};

}  // namespace zorv

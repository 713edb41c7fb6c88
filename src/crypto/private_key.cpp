/*
 * Holds a private key as undecoded data or a file name until something needs it. The methods that
 * use the key go through Decoded, which reads, decodes and caches it; Decode tries the formats in
 * turn and collects the certificates. The cache is mutable, so even a const call can read the
 * file, ask for a password or throw.
 */
#include "crypto/private_key.h"

#include <openssl/pem.h>

#include "base/json_text.h"
#include "crypto/openssl_io.h"
#include "crypto/pem.h"
#include "crypto/rsa_encryption.h"
#include "platform/files.h"

namespace zorv {
namespace {

EVP_PKEY* ReadDerKey(std::string_view data, std::string_view password) {
  const unsigned char* bytes = UnsignedData(data);
  if (EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &bytes, OpenSslSize(data.size()))) return key;
  return d2i_PKCS8PrivateKey_bio(BioOver(data).get(), nullptr, GivePassword, &password);
}

// A null key in the result is the sign of failure; a wrong password and an unknown format look
// alike.
TKeyAndCertificates Decode(std::string_view data, std::string_view password) {
  const auto quiet = DiscardOpenSslErrors();
  TKeyAndCertificates content;
  EVP_PKEY* key = IsPemText(data)
                      ? PEM_read_bio_PrivateKey(BioOver(data).get(), nullptr, GivePassword, &password)
                      : ReadDerKey(data, password);
  if (key) {
    content.key.reset(key, EVP_PKEY_free);
    content.certificates = ReadPemCertificates(data);
  } else {
    content = ReadPkcs12(data, password);
  }
  // Certificates() promises the key's own certificate first, so without it the others are dropped.
  if (!PutOwnCertificateFirst(content)) content.certificates.clear();
  return content;
}

}  // namespace

TRSAPrivateKey::TRSAPrivateKey(std::string_view data, TSecret password)
    : data_(data), password_(std::move(password)) {
  // The word stands both in "BEGIN ENCRYPTED PRIVATE KEY" and in the older "Proc-Type:
  // 4,ENCRYPTED". Encrypted data in other formats does not wait for a password, but is tried here
  // without one.
  if (!password_.Empty() || !IsPemText(data) || !Contains(data, "ENCRYPTED")) Decoded();
}

TRSAPrivateKey TRSAPrivateKey::FromFile(std::string path, TSecret password) {
  TRSAPrivateKey key;
  key.file_name_ = std::move(path);
  key.password_ = std::move(password);
  return key;
}

std::optional<TRSAPrivateKey> TRSAPrivateKey::TryRead(std::string_view data, std::string_view password) {
  TRSAPrivateKey key;
  key.decoded_ = Decode(data, password);
  if (!key.decoded_.key) return std::nullopt;
  return key;
}

TRSAPrivateKey TRSAPrivateKey::Generate(unsigned bits) {
  TRSAPrivateKey key;
  key.decoded_.key.reset(
      CheckOpenSsl(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{bits}), "Unable to generate a key"),
      EVP_PKEY_free);
  return key;
}

void TRSAPrivateKey::SetPasswordCallback(TKeyPasswordCallback callback) {
  on_password_ = std::move(callback);
  password_ = {};
}

const TKeyAndCertificates& TRSAPrivateKey::Decoded() const {
  if (decoded_.key) return decoded_;
  if (data_.Empty() && !file_name_.empty()) data_ = TSecret(FileToString(file_name_));
  // The exchange empties `password_` before the attempt, so it is gone even if decoding fails.
  decoded_ = Decode(data_.Reveal(), std::exchange(password_, {}).Reveal());
  // Asked only after the stored password, even an empty one, has failed, so a readable key in the
  // clear never prompts.
  if (!decoded_.key && on_password_) {
    if (const auto asked = on_password_(file_name_)) decoded_ = Decode(data_.Reveal(), asked->Reveal());
  }
  if (!decoded_.key) throw EZorvBadKeyPassword("Can't decrypt private key with given password");
  // Dropped only on success: after a failure the data stays for the next password.
  data_ = {};
  return decoded_;
}

bool TRSAPrivateKey::IsRsa() const {
  return EVP_PKEY_is_a(Handle(), "RSA") || EVP_PKEY_is_a(Handle(), "RSA-PSS");
}

bool TRSAPrivateKey::MatchesCertificate(const TX509Certificate& certificate) const {
  const auto quiet = DiscardOpenSslErrors();
  return X509_check_private_key(certificate.Handle(), Handle()) == 1;
}

std::string TRSAPrivateKey::SignData(std::string_view data) const {
  auto size = static_cast<size_t>(EVP_PKEY_get_size(Handle()));
  std::string signature(size, '\0');
  const TOwned<EVP_MD_CTX, EVP_MD_CTX_free> context(EVP_MD_CTX_new());
  CheckOpenSsl(context && EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, Handle()) > 0 &&
                   EVP_DigestSign(context.get(), UnsignedBuffer(signature), &size, UnsignedData(data),
                                  data.size()) > 0,
               "Unable to sign data");
  // The first size was an upper bound; an ECDSA signature, for example, can be shorter.
  signature.resize(size);
  return signature;
}

std::string TRSAPrivateKey::Decrypt(std::string_view data) const {
  // The hybrid form is tried first, and only data that it does not open goes to plain OAEP.
  if (std::optional<std::string> clear = HybridDecrypt(Handle(), data)) return std::move(*clear);
  return OaepDecrypt(Handle(), data).value_or("");
}

TSecret TRSAPrivateKey::ToPem(const TSecret& password) const {
  // A copy, since decoding wipes the stored password.
  const TSecret chosen = password.Empty() ? password_ : password;
  const std::string& text = chosen.Reveal();
  return TSecret(CaptureBio([&](BIO* out) {
    return PEM_write_bio_PKCS8PrivateKey(out, Handle(), text.empty() ? nullptr : EVP_aes_256_cbc(),
                                         text.empty() ? nullptr : text.data(), OpenSslSize(text.size()),
                                         nullptr, nullptr);
  }));
}

void TRSAPrivateKey::SaveToFile(const std::string& path, const TSecret& password) {
  // ToPem finishes before the file is written, so a key not yet decoded can be saved over its own
  // file.
  StringToFile(path.empty() ? file_name_ : path, ToPem(password).Reveal(), TAccess::OwnerOnly);
  if (!path.empty()) file_name_ = path;
}

// The try covers the whole body, so a key that cannot be decoded gives a text instead of an
// exception.
std::string TRSAPrivateKey::ToJsonForDebug() const try {
  if (!Certificates().empty()) return Certificates().front().ToJsonForDebug();
  return JsonToText(TJsonObject{{"subject", ""}, {"issuer", ""}, {"fingerprint", ""}});
} catch (const std::exception& error) {
  return std::string("error: ") + error.what();
}

}  // namespace zorv

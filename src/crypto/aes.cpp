#include "crypto/aes.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "base/bytes.h"
#include "base/format.h"
#include "base/owners.h"
#include "crypto/openssl.h"
#include "crypto/random.h"

namespace zorv {
namespace {

enum class TDirection { Decrypt, Encrypt };
enum class TEnding { Padding, Stealing };

// Appends the result to `out`; false when the input is not valid.
bool RunCbc(TDirection direction, TEnding ending, const TSecret& key, std::string_view iv,
            std::string_view input, std::string& out) {
  static constexpr char kZeroVector[kAesBlockSize] = {};
  static char swap_last_blocks[] = OSSL_CIPHER_CTS_MODE_CS3;
  const bool stealing = ending == TEnding::Stealing;
  if (stealing && input.size() == kAesBlockSize) iv = {kZeroVector, kAesBlockSize};

  const std::string name = Format(stealing ? "AES-%-CBC-CTS" : "AES-%-CBC", key.Reveal().size() * 8);
  const TOwned<EVP_CIPHER, EVP_CIPHER_free> cipher(
      CheckOpenSsl(EVP_CIPHER_fetch(nullptr, name.c_str(), nullptr), name));
  const TOwned<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free> context(CheckOpenSsl(EVP_CIPHER_CTX_new(), name));
  const OSSL_PARAM options[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_CIPHER_PARAM_CTS_MODE, swap_last_blocks, 0),
      OSSL_PARAM_construct_end()};
  CheckOpenSsl(EVP_CipherInit_ex2(context.get(), cipher.get(), UnsignedData(key.Reveal()), UnsignedData(iv),
                                  direction == TDirection::Encrypt, stealing ? options : nullptr),
               name);

  const size_t start = out.size();
  out.resize(start + OpenSslSize(input.size() + kAesBlockSize));
  unsigned char* output = UnsignedBuffer(out) + start;
  int body = 0;
  int tail = 0;
  const bool valid =
      EVP_CipherUpdate(context.get(), output, &body, UnsignedData(input), OpenSslSize(input.size())) > 0 &&
      EVP_CipherFinal_ex(context.get(), output + body, &tail) > 0;
  out.resize(start + body + tail);
  if (!valid) ERR_clear_error();
  return valid;
}

std::string_view CheckedVector(std::string_view iv) {
  if (iv.size() < kAesBlockSize) throw EError(Format("The iv has % bytes, but 16 are required", iv.size()));
  return iv.substr(0, kAesBlockSize);
}

std::string Encrypt(TEnding ending, const TSecret& key, TAesCbc::TVector given, std::string_view clear) {
  const std::string iv = given ? std::string(CheckedVector(*given)) : RandomBytes(kAesBlockSize);
  std::string data = given ? "" : iv;
  if (!RunCbc(TDirection::Encrypt, ending, key, iv, clear, data)) throw EError("AES encryption failed");
  return data;
}

// The vector, and the ciphertext without it. Data that is too short to hold a vector has no ciphertext.
std::pair<std::string_view, std::string_view> SplitVector(std::string_view data, TAesCbc::TVector given) {
  if (given) return {CheckedVector(*given), data};
  return {data.substr(0, kAesBlockSize), data.substr(std::min(data.size(), kAesBlockSize))};
}

}  // namespace

TSecret DeriveAesKey(std::string_view password, const TKeyDerivation& derivation) {
  if (derivation.rounds < 1)
    throw EError(Format("The round count is %, but must be 1 or more", derivation.rounds));
  std::string key(32, '\0');
  CheckOpenSsl(PKCS5_PBKDF2_HMAC(password.data(), OpenSslSize(password.size()), UnsignedData(derivation.salt),
                                 OpenSslSize(derivation.salt.size()), derivation.rounds, EVP_sha256(),
                                 OpenSslSize(key.size()), UnsignedBuffer(key)),
               "PBKDF2");
  return TSecret(std::move(key));
}

TAesCbc::TAesCbc(TSecret key) : key_(std::move(key)) {
  const uint64_t bits = uint64_t{key_.Reveal().size()} * 8;
  if (bits != 128 && bits != 192 && bits != 256) {
    throw EError(Format("TAesCbc.Create(aKeySizeBits=%): 128/192/256 required", bits));
  }
}

std::string TAesCbc::EncryptPkcs7(std::string_view clear, TVector iv) const {
  return Encrypt(TEnding::Padding, key_, iv, clear);
}

std::string TAesCbc::DecryptPkcs7(std::string_view data, TVector iv) const {
  const auto [vector, ciphertext] = SplitVector(data, iv);
  std::string clear;
  if (ciphertext.empty() || !RunCbc(TDirection::Decrypt, TEnding::Padding, key_, vector, ciphertext, clear)) {
    throw EError("TAesCbc.DecryptPkcs7: Invalid Input");
  }
  return clear;
}

std::string TAesCbc::EncryptCts(std::string_view clear, TVector iv) const {
  if (clear.size() < kAesBlockSize) throw EError(Format("TAesCbc.EncryptCts with Count=%", clear.size()));
  return Encrypt(TEnding::Stealing, key_, iv, clear);
}

std::string TAesCbc::DecryptCts(std::string_view data, TVector iv) const {
  const auto [vector, ciphertext] = SplitVector(data, iv);
  std::string clear;
  if (ciphertext.size() < kAesBlockSize ||
      !RunCbc(TDirection::Decrypt, TEnding::Stealing, key_, vector, ciphertext, clear)) {
    throw EError(Format("TAesCbc.DecryptCts with Count=%", ciphertext.size()));
  }
  return clear;
}

}  // namespace zorv

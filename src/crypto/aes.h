#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"

namespace zorv {

inline constexpr size_t kAesBlockSize = 16;

// The defaults are part of the format of stored data.
struct TKeyDerivation {
  std::string salt = "qelm";
  int rounds = 10000;
};

// A 256-bit key, by PBKDF2-HMAC-SHA256.
TSecret DeriveAesKey(std::string_view password, const TKeyDerivation& derivation = {});

// AES in CBC mode. Of a vector, the first 16 bytes count. Without one, encryption draws a random vector and
// writes it before the ciphertext, and decryption reads it from there.
class TAesCbc {
 public:
  using TVector = std::optional<std::string_view>;

  // The key has 16, 24 or 32 bytes.
  explicit TAesCbc(TSecret key);

  std::string EncryptPkcs7(std::string_view clear, TVector iv = {}) const;
  std::string DecryptPkcs7(std::string_view data, TVector iv = {}) const;

  // Ciphertext stealing (CS3) keeps the length, which must be one block at least. A lone block takes no
  // vector.
  std::string EncryptCts(std::string_view clear, TVector iv = {}) const;
  std::string DecryptCts(std::string_view data, TVector iv = {}) const;

 private:
  TSecret key_;
};

}  // namespace zorv

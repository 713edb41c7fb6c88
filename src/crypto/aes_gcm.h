#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/secret.h"

namespace zorv {

// Authenticated encryption. A vector has 1 to 128 bytes and must never be used twice with one key.
// Any number of threads may share an object.
class TAesGcm {
 public:
  static constexpr size_t kTagSize = 16;

  // The key has 16, 24 or 32 bytes.
  explicit TAesGcm(TSecret key);

  // The ciphertext, not padded, followed by the tag.
  std::string Encrypt(std::string_view iv, std::string_view clear, std::string_view associated = {}) const;
  // Nothing when anything was changed or the key is another.
  std::optional<std::string> Decrypt(std::string_view iv, std::string_view data,
                                     std::string_view associated = {}) const;

  // The same with a random vector of 12 bytes, which goes in front.
  std::string Seal(std::string_view clear, std::string_view associated = {}) const;
  std::optional<TSecret> Open(std::string_view sealed, std::string_view associated = {}) const;

 private:
  TSecret key_;
};

}  // namespace zorv

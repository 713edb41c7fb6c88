// From the digest that a caller expects to the algorithm that checks it.
#pragma once

#include <optional>
#include <string_view>

#include "crypto/digest.h"

namespace zorv {

// MD5, SHA-1, SHA-256, SHA-384 or SHA-512, by the text's length alone.
std::optional<THashKind> HashAlgoFromHexLength(std::string_view hex);

// Nothing for the empty text. Raises for a digest that no algorithm up to `largest` has.
std::optional<THashKind> HasherForDigest(std::string_view hex, THashKind largest = THashKind::Sha256);

// "sha256", as in the extension of a digest file.
std::string_view DigestName(THashKind kind);

}  // namespace zorv

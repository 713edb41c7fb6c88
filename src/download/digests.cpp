/*
 * Picks the hash algorithm for a hexadecimal digest by its length, and gives algorithms their
 * names.
 */
#include "download/digests.h"

#include "base/errors.h"
#include "base/format.h"

namespace zorv {

std::optional<THashKind> HashAlgoFromHexLength(std::string_view hex) {
  using enum THashKind;
  for (const THashKind kind : {Md5, Sha1, Sha256, Sha384, Sha512}) {
    // The division rounds down, so 65 characters also match Sha256; HasherForDigest therefore
    // tests for an odd length itself.
    if (DigestSize(kind) == hex.size() / 2) return kind;
  }
  return std::nullopt;
}

std::optional<THashKind> HasherForDigest(std::string_view hex, THashKind largest) {
  if (hex.empty()) return std::nullopt;
  const std::optional<THashKind> kind = HashAlgoFromHexLength(hex);
  // With the default `largest`, a digest of 96 characters is known as Sha384 but still raises.
  if (!kind || hex.size() % 2 != 0 || DigestSize(*kind) > DigestSize(largest)) {
    throw EError(Format("Unknown hexa hash %. Neither md5, sha1 or sha256", hex));
  }
  return kind;
}

std::string_view DigestName(THashKind kind) {
  switch (kind) {
    case THashKind::Md5: return "md5";
    case THashKind::Sha1: return "sha1";
    case THashKind::Sha256: return "sha256";
    case THashKind::Sha384: return "sha384";
    case THashKind::Sha512: return "sha512";
    case THashKind::Sha3_256: return "sha3-256";
    case THashKind::Sha3_512: return "sha3-512";
    case THashKind::Sha512_256: return "sha512-256";
  }
  // Reached only by a value outside the enumerators.
  return {};
}

}  // namespace zorv

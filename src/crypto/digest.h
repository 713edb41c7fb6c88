// Digests are raw bytes; the "Hex" forms give them in lower-case hexadecimal.
#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorv {

class ISlotTaker;
class TFile;

enum class THashKind { Md5, Sha1, Sha256, Sha384, Sha512, Sha3_256, Sha3_512, Sha512_256 };

size_t DigestSize(THashKind kind);

// The digest of data that arrives in pieces.
class THasher {
 public:
  explicit THasher(THashKind kind);

  THasher& Update(std::string_view bytes);
  // Both leave the hasher ready for new data.
  std::string Finish();
  std::string FinishHex();

 private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context_;
};

std::string Digest(THashKind kind, std::string_view bytes);
std::string HexDigest(THashKind kind, std::string_view bytes);
// Raises ESystemError when the file cannot be read.
std::string FileHexDigest(THashKind kind, const std::string& path);
// Of the whole of an open file, read through a handle of its own.
std::string FileHexDigest(THashKind kind, const TFile& file);
// Reads a file from where it is to its end, once and on this thread, while the digest and the others take
// each block on threads of their own. Stops reading at the first failure of a taker, and raises it. Gives
// the digest, or nothing without a kind. Both forms above read a file so.
std::string PouredHexDigest(std::optional<THashKind> kind, TFile& file,
                            const std::vector<ISlotTaker*>& others = {});

std::string Hmac(THashKind kind, std::string_view key, std::string_view message);

// Compares in a time that does not tell where the two differ.
bool SameSecretBytes(std::string_view a, std::string_view b);

}  // namespace zorv

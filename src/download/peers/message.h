// What the agents of one network tell each other. The layout is in docs/peer-cache.md.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "crypto/digest.h"
#include "platform/adapters.h"

namespace zorv {

class EHttpPeerCache : public EError {
 public:
  using EError::EError;
};

// The algorithms that peers may name, by their numbers.
enum THashAlgo : uint8_t {
  hfMD5,
  hfSHA1,
  hfSHA256,
  hfSHA384,
  hfSHA512,
  hfSHA512_256,
  hfSHA3_256,
  hfSHA3_512,
  hfSHA224,
  hfSHA3_224,
  hfSHA3_384,
  hfShake128,
  hfShake256,
  hfSHA256_128,
  hfSHA256_160,
};

struct THashDigest {
  // Nothing for a text that is no digest of that algorithm.
  static std::optional<THashDigest> FromHexText(THashKind kind, std::string_view hex);
  // Takes the first algorithm whose digests have that size.
  static std::optional<THashDigest> FromHexText(std::string_view hex);

  // Nothing for an algorithm that downloads do not use.
  std::optional<THashKind> Hasher() const;
  // The value of a Repr-Digest header (RFC 9530).
  std::string ReprDigest() const;
  bool operator==(const THashDigest&) const = default;

  THashAlgo algo = hfMD5;
  std::string bytes;
};

enum THttpPeerCacheMessageKind : uint8_t {
  pcfPing,
  pcfPong,
  pcfRequest,
  pcfResponseNone,
  pcfResponseOverloaded,
  pcfResponsePartial,
  pcfResponseFull,
  pcfBearer,
  pcfBearerDirect,
  pcfBearerDirectPermanent,
  pcfInvalid = 255,
};

std::string_view MessageKindName(THttpPeerCacheMessageKind kind);

// A GUID in its binary layout.
struct TPeerUuid {
  // With or without braces.
  static std::optional<TPeerUuid> Parse(std::string_view text);

  std::string Text() const;
  bool IsZero() const { return *this == TPeerUuid(); }
  bool operator==(const TPeerUuid&) const = default;

  std::string bytes = std::string(16, '\0');
};

struct TPeerOs {
  static constexpr uint8_t kWindows = 1;
  static constexpr uint8_t kLinux = 2;

  uint8_t kind = 0;
  uint8_t windows_version = 0;
  uint16_t build = 0;
};

struct THttpPeerCacheMessage {
  static constexpr size_t kSize = 192;
  static constexpr int64_t kEpoch = 1481187020;  // of the timestamp, in Unix seconds

  // Takes the numbers as they come, also those that no enumerator has.
  static THttpPeerCacheMessage FromBytes(std::string_view bytes);
  // Ends in random padding.
  std::string Bytes() const;

  bool IsAnswer() const { return kind == pcfPong || (kind >= pcfResponseNone && kind <= pcfResponseFull); }
  bool IsDirect() const { return kind == pcfBearerDirect || kind == pcfBearerDirectPermanent; }

  THttpPeerCacheMessageKind kind = pcfInvalid;
  uint32_t seq = 0;
  TPeerUuid uuid;
  TPeerOs os;
  uint32_t ip4 = 0;
  uint32_t dest_ip4 = 0;
  uint32_t mask_ip4 = 0;
  uint32_t broadcast_ip4 = 0;
  uint32_t speed = 0;  // Mbit/s
  TMacAddressKind hardware = makUndefined;
  uint32_t timestamp = 0;
  uint16_t connections = 0;
  THashDigest hash;
  int64_t size = 0;  // 0: unknown
  int64_t range_start = 0;
  int64_t range_end = 0;
  uint64_t opaque = 0;  // binds a direct bearer to its address
};

std::string TPeerCacheMessageToText(const THttpPeerCacheMessage& message);

// The peer to try first is the lesser.
std::strong_ordering ComparePeerResponses(const THttpPeerCacheMessage& a, const THttpPeerCacheMessage& b);

}  // namespace zorv

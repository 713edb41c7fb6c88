#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

#include "crypto/aes_gcm.h"
#include "download/peers/message.h"

namespace zorv {

enum THttpPeerCryptMessageDecode {
  mdOk,
  mdBParam,
  mdBLen,
  mdB64,
  mdBearer,
  mdLen,
  mdCrc,
  mdAes,
  mdSeq,
  mdKind,
  mdHw,
  mdAlgo,
};

std::string_view DecodeResultName(THttpPeerCryptMessageDecode result);

struct TDecodedMessage {
  THttpPeerCryptMessageDecode result = mdOk;
  THttpPeerCacheMessage message;  // of no valid kind when it could not be decrypted
};

// Castagnoli's CRC, as the continuation of `seed`.
uint32_t Crc32c(uint32_t seed, std::string_view bytes);

// Who an agent is on its network.
struct TPeerIdentity {
  TPeerUuid uuid;
  TMacAddress adapter;
};

// Makes an agent's messages, and protects them with the secret that its network shares. For any thread.
class THttpPeerCrypt {
 public:
  static constexpr size_t kFrameSize = 244;
  static constexpr size_t kBearerSize = 326;

  // Raises for an empty secret.
  explicit THttpPeerCrypt(const TSecret& secret, const TPeerIdentity& identity = {});

  // A sequence number of 0 stands for the next one.
  THttpPeerCacheMessage MessageInit(THttpPeerCacheMessageKind kind, uint32_t seq = 0);

  std::string MessageEncrypt(const THttpPeerCacheMessage& message) const;
  TDecodedMessage MessageDecrypt(std::string_view frame) const;

  // The token of an Authorization header. Parameters are encrypted, and fit this token alone.
  std::string BearerEncode(const THttpPeerCacheMessage& message, std::string_view parameters = {}) const;
  TDecodedMessage BearerDecode(std::string_view bearer,
                               std::optional<THttpPeerCacheMessageKind> expected = std::nullopt) const;
  // Empty for a bearer without any; nothing when they do not belong to it.
  std::optional<TSecret> BearerParameters(std::string_view bearer) const;

  uint16_t SecretFingerprint() const { return fingerprint_; }
  uint32_t FirstSeq() const { return first_seq_; }

 private:
  struct TKeys;
  THttpPeerCrypt(const TKeys& keys, const TPeerIdentity& identity);
  THttpPeerCryptMessageDecode Validate(const THttpPeerCacheMessage& message) const;

  const TAesGcm frame_cipher_;
  const TAesGcm parameter_cipher_;
  const uint32_t crc_seed_;
  const uint16_t fingerprint_;
  const THttpPeerCacheMessage own_;  // what all our messages have in common
  const uint32_t first_seq_;
  std::atomic<uint32_t> seq_;
};

}  // namespace zorv

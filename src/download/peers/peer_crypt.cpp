/*
 * Turns agent messages into encrypted frames and bearer tokens, and back, with keys derived from
 * one shared secret. MessageInit fills a message from the agent's identity, MessageEncrypt seals
 * it, and BearerEncode writes that frame as text. MessageDecrypt and BearerDecode undo this and
 * report the first check that failed. After construction only the sequence counter changes, and it
 * is atomic.
 */
#include "download/peers/peer_crypt.h"

#include "base/bytes.h"
#include "base/date_time.h"
#include "base/encoding.h"
#include "crypto/random.h"
#include "platform/machine.h"

namespace zorv {
namespace {

// Only agents with the same two understand each other.
constexpr std::string_view kFirstSalt = "85e120dae4476d147e0300079ca2cc25";
constexpr std::string_view kSecondSalt = "74c09c0873f4775beebb84a9d3c6e7bc";

constexpr size_t kIvSize = 16;
constexpr std::string_view kPaddingBlock = "\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10\x10";

// Indexed by THttpPeerCryptMessageDecode, so the order must match the enum's.
constexpr std::string_view kResultNames[] = {"mdOk",  "mdBParam", "mdBLen", "mdB64",  "mdBearer", "mdLen",
                                             "mdCrc", "mdAes",    "mdSeq",  "mdKind", "mdHw",     "mdAlgo"};

TPeerOs OwnOs() {
  const TSystemIdentity system = ReadSystemIdentity();
  if (system.windows_major == 0) return {TPeerOs::kLinux};
  return {TPeerOs::kWindows, static_cast<uint8_t>(system.windows_major),
          static_cast<uint16_t>(system.windows_build)};
}

THttpPeerCacheMessage MessageOf(const TPeerIdentity& identity) {
  const TMacAddress& adapter = identity.adapter;
  THttpPeerCacheMessage message{
      .uuid = identity.uuid, .os = OwnOs(), .speed = adapter.speed, .hardware = adapter.kind};
  if (adapter.addresses.empty()) return message;
  const TAdapterAddress& address = adapter.addresses.front();
  message.ip4 = address.ip;
  message.mask_ip4 = address.Netmask();
  // The default destination is the whole network; SendFrame overwrites dest_ip4 in an answer.
  message.dest_ip4 = message.broadcast_ip4 = address.Broadcast();
  return message;
}

}  // namespace

std::string_view DecodeResultName(THttpPeerCryptMessageDecode result) { return kResultNames[result]; }

// The inversions on entry and exit make calls chain: Crc32c(Crc32c(0, a), b) equals the CRC of a
// and b joined.
uint32_t Crc32c(uint32_t seed, std::string_view bytes) {
  uint32_t crc = ~seed;
  for (const char byte : bytes) {
    crc ^= static_cast<uint8_t>(byte);
    // The shift drops the lowest bit, and the product applies the reflected polynomial only when
    // that bit was 1.
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (crc & 1) * 0x82F63B78;
  }
  return ~crc;
}

struct THttpPeerCrypt::TKeys {
  explicit TKeys(const TSecret& secret)
      : first(Hmac(THashKind::Sha256, kFirstSalt, secret.Reveal())),
        second(Hmac(THashKind::Sha256, first.Reveal(), kSecondSalt)) {
    if (secret.Empty()) throw EHttpPeerCache("THttpPeerCache.Create without aSharedSecret");
  }

  // Must be declared before `second`, whose initializer reads it.
  TSecret first;
  TSecret second;
};

THttpPeerCrypt::THttpPeerCrypt(const TSecret& secret, const TPeerIdentity& identity)
    : THttpPeerCrypt(TKeys(secret), identity) {}

// The CRC seed is the last four bytes of the 32-byte second key, and the fingerprint its first
// two. Halving the random number and raising 0 to 1 keeps first_seq_ between 1 and 0x7FFFFFFF: 0
// has a meaning of its own in MessageInit, and about two billion numbers remain before the counter
// wraps.
THttpPeerCrypt::THttpPeerCrypt(const TKeys& keys, const TPeerIdentity& identity)
    : frame_cipher_(keys.first),
      parameter_cipher_(keys.second),
      crc_seed_(TByteReader(keys.second.Reveal()).Seek(28).ReadLittleEndian<uint32_t>()),
      fingerprint_(TByteReader(keys.second.Reveal()).ReadLittleEndian<uint16_t>()),
      own_(MessageOf(identity)),
      first_seq_(std::max(TByteReader(RandomBytes(4)).ReadLittleEndian<uint32_t>() >> 1, 1U)),
      seq_(first_seq_) {}

THttpPeerCacheMessage THttpPeerCrypt::MessageInit(THttpPeerCacheMessageKind kind, uint32_t seq) {
  THttpPeerCacheMessage message = own_;
  message.kind = kind;
  // Incremented before use, so the first number handed out is first_seq_ + 1.
  message.seq = seq != 0 ? seq : ++seq_;
  message.timestamp = static_cast<uint32_t>(NowUtc().UnixSeconds() - THttpPeerCacheMessage::kEpoch);
  return message;
}

std::string THttpPeerCrypt::MessageEncrypt(const THttpPeerCacheMessage& message) const {
  const std::string iv = RandomBytes(kIvSize);
  std::string frame = iv + frame_cipher_.Encrypt(iv, message.Bytes().append(kPaddingBlock));
  // Covers the IV and the ciphertext, so that a reader can check a frame before decrypting it.
  AppendLittleEndian(frame, Crc32c(crc_seed_, frame));
  return frame;
}

TDecodedMessage THttpPeerCrypt::MessageDecrypt(std::string_view frame) const {
  if (frame.size() != kFrameSize) return {mdLen};
  TByteReader reader(frame);
  const std::string_view sealed = reader.Read(kFrameSize - sizeof(uint32_t));
  // The seed comes from the secret, so a frame made with another secret almost always stops here,
  // before the cipher runs.
  if (reader.ReadLittleEndian<uint32_t>() != Crc32c(crc_seed_, sealed)) return {mdCrc};
  const std::optional<std::string> clear =
      frame_cipher_.Decrypt(sealed.substr(0, kIvSize), sealed.substr(kIvSize));
  if (!clear || !clear->ends_with(kPaddingBlock)) return {mdAes};
  const THttpPeerCacheMessage message = THttpPeerCacheMessage::FromBytes(*clear);
  return {Validate(message), message};
}

THttpPeerCryptMessageDecode THttpPeerCrypt::Validate(const THttpPeerCacheMessage& message) const {
  // An answer to this agent must carry a number from its own range: with first_seq_ at 1000 and
  // three messages numbered since, 1000 to 1003 pass and 1004 gives mdSeq. Requests carry their
  // sender's numbers, so they are not compared.
  if (message.IsAnswer() && message.dest_ip4 == own_.ip4 &&
      (message.seq < first_seq_ || message.seq > seq_)) {
    return mdSeq;
  }
  // These fields come off the wire and may hold numbers that their enums lack, so what lies above
  // the bounds is refused.
  if (message.kind > pcfBearerDirectPermanent) return mdKind;
  if (message.hardware > makSoftware) return mdHw;
  return message.hash.algo > hfSHA256_160 ? mdAlgo : mdOk;
}

std::string THttpPeerCrypt::BearerEncode(const THttpPeerCacheMessage& message,
                                         std::string_view parameters) const {
  // The 244 bytes of a frame are 81 groups of three and one byte over, which unpadded Base64
  // writes as 81 * 4 + 2 = 326 characters, kBearerSize.
  std::string bearer = ToBase64Url(MessageEncrypt(message));
  if (!parameters.empty()) bearer += "?" + ToBase64Url(parameter_cipher_.Seal(parameters, bearer));
  return bearer;
}

TDecodedMessage THttpPeerCrypt::BearerDecode(std::string_view bearer,
                                             std::optional<THttpPeerCacheMessageKind> expected) const {
  if (bearer.size() < kBearerSize) return {mdBLen};
  // Only the separator is checked here; what follows it is left to BearerParameters.
  if (bearer.size() > kBearerSize && bearer[kBearerSize] != '?') return {mdBParam};
  const std::optional<std::string> frame = FromBase64Url(bearer.substr(0, kBearerSize));
  if (!frame || frame->size() != kFrameSize) return {mdB64};
  TDecodedMessage decoded = MessageDecrypt(*frame);
  // Replaces only mdOk, so an earlier failure keeps its own name.
  if (decoded.result == mdOk && expected && decoded.message.kind != *expected) decoded.result = mdBearer;
  return decoded;
}

std::optional<TSecret> THttpPeerCrypt::BearerParameters(std::string_view bearer) const {
  // A token with nothing after its separator, 327 characters long, counts as having no parameters.
  if (bearer.size() <= kBearerSize + 1) return TSecret();
  return parameter_cipher_.Open(FromBase64Url(bearer.substr(kBearerSize + 1)).value_or(""),
                                bearer.substr(0, kBearerSize));
}

}  // namespace zorv

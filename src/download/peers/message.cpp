#include "download/peers/message.h"

#include <array>
#include <tuple>

#include "base/bytes.h"
#include "base/date_time.h"
#include "base/encoding.h"
#include "base/format.h"
#include "base/text.h"
#include "crypto/random.h"

namespace zorv {
namespace {

constexpr size_t kDigestFieldSize = 64;

struct TAlgorithm {
  std::string_view name;
  size_t size;
  std::optional<THashKind> hasher = std::nullopt;
};

constexpr TAlgorithm kAlgorithms[] = {{"md5", 16, THashKind::Md5},
                                      {"sha", 20, THashKind::Sha1},
                                      {"sha-256", 32, THashKind::Sha256},
                                      {"sha-384", 48, THashKind::Sha384},
                                      {"sha-512", 64, THashKind::Sha512},
                                      {"sha-512-256", 32},
                                      {"sha3-256", 32, THashKind::Sha3_256},
                                      {"sha3-512", 64, THashKind::Sha3_512},
                                      {"sha-224", 28},
                                      {"sha3-224", 28},
                                      {"sha3-384", 48},
                                      {"shake128", 16},
                                      {"shake256", 32},
                                      {"sha-256-128", 16},
                                      {"sha-256-160", 20}};

constexpr std::string_view kKindNames[] = {"pcfPing",
                                           "pcfPong",
                                           "pcfRequest",
                                           "pcfResponseNone",
                                           "pcfResponseOverloaded",
                                           "pcfResponsePartial",
                                           "pcfResponseFull",
                                           "pcfBearer",
                                           "pcfBearerDirect",
                                           "pcfBearerDirectPermanent"};

TAlgorithm AlgorithmOf(THashAlgo algo) {
  return algo < std::size(kAlgorithms) ? kAlgorithms[algo] : TAlgorithm{"?", 0};
}

std::optional<THashDigest> DigestOfFirstFit(std::string_view hex, std::optional<THashKind> kind) {
  const std::string bytes = FromHex(hex).value_or("");
  const auto found = std::ranges::find_if(kAlgorithms, [&](const TAlgorithm& algorithm) {
    return algorithm.size == bytes.size() && (!kind || algorithm.hasher == kind);
  });
  if (found == std::end(kAlgorithms)) return std::nullopt;
  return THashDigest{static_cast<THashAlgo>(found - kAlgorithms), bytes};
}

// A GUID's first three groups are stored with their lowest byte first.
std::string SwapGuidGroups(std::string bytes) {
  std::reverse(bytes.begin(), bytes.begin() + 4);
  std::swap(bytes[4], bytes[5]);
  std::swap(bytes[6], bytes[7]);
  return bytes;
}

}  // namespace

std::optional<THashDigest> THashDigest::FromHexText(THashKind kind, std::string_view hex) {
  return DigestOfFirstFit(hex, kind);
}

std::optional<THashDigest> THashDigest::FromHexText(std::string_view hex) {
  return DigestOfFirstFit(hex, std::nullopt);
}

std::optional<THashKind> THashDigest::Hasher() const { return AlgorithmOf(algo).hasher; }

std::string THashDigest::ReprDigest() const {
  return Format("%=:%:", AlgorithmOf(algo).name, ToBase64(bytes));
}

std::string_view MessageKindName(THttpPeerCacheMessageKind kind) {
  return kind < std::size(kKindNames) ? kKindNames[kind] : "";
}

std::optional<TPeerUuid> TPeerUuid::Parse(std::string_view text) {
  if (text.starts_with('{') && text.ends_with('}')) text = text.substr(1, text.size() - 2);
  const std::string bytes = FromHex(ReplaceAll(text, "-", "")).value_or("");
  if (bytes.size() != 16) return std::nullopt;
  return TPeerUuid{SwapGuidGroups(bytes)};
}

std::string TPeerUuid::Text() const {
  std::string text = ToUpper(ToHex(SwapGuidGroups(bytes)));
  for (const size_t position : {8U, 13U, 18U, 23U}) text.insert(position, "-");
  return Format("{%}", text);
}

THttpPeerCacheMessage THttpPeerCacheMessage::FromBytes(std::string_view bytes) {
  TByteReader reader(bytes);
  THttpPeerCacheMessage message;
  message.kind = static_cast<THttpPeerCacheMessageKind>(reader.ReadByte());
  message.seq = reader.ReadLittleEndian<uint32_t>();
  message.uuid.bytes = reader.Read(16);
  message.os = {reader.ReadByte(), reader.ReadByte(), reader.ReadLittleEndian<uint16_t>()};
  for (uint32_t* address : {&message.ip4, &message.dest_ip4, &message.mask_ip4, &message.broadcast_ip4}) {
    *address = reader.ReadBigEndian<uint32_t>();
  }
  message.speed = reader.ReadLittleEndian<uint32_t>();
  message.hardware = static_cast<TMacAddressKind>(reader.ReadByte());
  message.timestamp = reader.ReadLittleEndian<uint32_t>();
  message.connections = reader.ReadLittleEndian<uint16_t>();
  message.hash.algo = static_cast<THashAlgo>(reader.ReadByte());
  message.hash.bytes = reader.Read(kDigestFieldSize).substr(0, AlgorithmOf(message.hash.algo).size);
  for (int64_t* number : {&message.size, &message.range_start, &message.range_end}) {
    *number = reader.ReadLittleEndian<int64_t>();
  }
  message.opaque = reader.ReadLittleEndian<uint64_t>();
  return message;
}

std::string THttpPeerCacheMessage::Bytes() const {
  std::string out(1, static_cast<char>(kind));
  AppendLittleEndian(out, seq);
  out += uuid.bytes;
  AppendLittleEndian(out, os.kind);
  AppendLittleEndian(out, os.windows_version);
  AppendLittleEndian(out, os.build);
  for (const uint32_t address : {ip4, dest_ip4, mask_ip4, broadcast_ip4}) AppendBigEndian(out, address);
  AppendLittleEndian(out, speed);
  out += static_cast<char>(hardware);
  AppendLittleEndian(out, timestamp);
  AppendLittleEndian(out, connections);
  out += static_cast<char>(hash.algo);
  out.append(hash.bytes).append(kDigestFieldSize - hash.bytes.size(), '\0');
  for (const int64_t number : {size, range_start, range_end}) AppendLittleEndian(out, number);
  AppendLittleEndian(out, opaque);
  out += '\0';  // reserved
  return out + RandomBytes(kSize - out.size());
}

std::string TPeerCacheMessageToText(const THttpPeerCacheMessage& message) {
  if (message.kind > pcfBearerDirectPermanent) return "";
  const auto letter = [](std::string_view letters, size_t index) {
    return index < letters.size() ? letters[index] : '?';
  };
  const std::string seq = Sprintf("%x", message.seq);
  const bool has_digest = message.hash.bytes.find_first_not_of('\0') != std::string::npos;
  return Format(
      "% #%% %% % % to % % % %Mb/s %% siz=% con=% %", MessageKindName(message.kind),
      seq.size() % 2 == 0 ? "" : "0", seq, letter("?WL", message.os.kind), message.os.windows_version,
      letter("?EWTPCS", message.hardware), Ip4ToText(message.ip4), Ip4ToText(message.dest_ip4),
      Ip4ToText(message.mask_ip4), Ip4ToText(message.broadcast_ip4), message.speed,
      TDateTime::FromUnixSeconds(message.timestamp + THttpPeerCacheMessage::kEpoch).IsoText(),
      has_digest ? Format(" % %", ToHex(message.hash.bytes), AlgorithmOf(message.hash.algo).name) : "",
      message.size, message.connections, message.uuid.Text());
}

std::strong_ordering ComparePeerResponses(const THttpPeerCacheMessage& a, const THttpPeerCacheMessage& b) {
  static constexpr std::array kRankOfHardware = {2, 0, 1, 4, 3, 5, 6};
  const auto key = [](const THttpPeerCacheMessage& answer) {
    return std::tuple(-int{answer.kind}, kRankOfHardware.at(answer.hardware), -int64_t{answer.speed},
                      answer.connections);
  };
  return key(a) <=> key(b);
}

}  // namespace zorv

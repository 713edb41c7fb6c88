#include "crypto/executable/dummy_certificate.h"

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/text.h"

namespace zorv {
namespace {

constexpr std::string_view kMarker = "\xA5\xAB\x02\x01";
constexpr size_t kLengthDigits = 4;

// The fixed fields, in hexadecimal DER.
constexpr std::string_view kVersionAndSerial = "a00302010202144d1f6a0c93b2e8571dc04a76f3298be50a6c7d31";
constexpr std::string_view kEcdsaWithSha1 = "300906072a8648ce3d0401";
constexpr std::string_view kNameHeader = "30153113301106035504030c0a";
constexpr std::string_view kValidity = "301e170d3030303130313030303030305a170d3030303130313030303030305a";
// The point is the generator of P-256.
constexpr std::string_view kPublicKey =
    "3059301306072a8648ce3d020106082a8648ce3d03010703420004"
    "6b17d1f2e12c4247f8bce6e563a440f277037d812deb33a0f4a13945d898c296"
    "4fe342e2fe1a7f9b8ee7eb4a7c0f9e162bce33576b315ececbb6406837bf51f5";
constexpr std::string_view kFixedExtensions =
    "300f0603551d130101ff040530030101ff"                              // basic constraints: an authority
    "301d0603551d0e0416041472c5a09e31d84b6f0e27b3945ac1f86d20e7439b"  // subject key identifier
    "300e0603551d0f0101ff040403020204";                               // key usage: certificate signing
constexpr std::string_view kCommentOid = "06096086480186f842010d";
constexpr std::string_view kSignature =
    "0347003044"
    "02201c7e52a9d03b846f95e1270ac4b8d36e59f0127da38c46b1e9057f2ad8634c90"
    "022035b9e4017ac26d58f31e90b7446ad2c8057be19f3a60d4c28e175bf9a0324d6e";

std::string Bytes(std::string_view hex) { return FromHex(hex).value(); }

// The length always takes two bytes, so that the text starts at one offset whatever its size.
std::string Element(uint8_t tag, std::string_view content) {
  std::string element = {static_cast<char>(tag), '\x82'};
  AppendBigEndian(element, static_cast<uint16_t>(content.size()));
  return element.append(content);
}

std::string Sequence(std::string_view content) { return Element(0x30, content); }

}  // namespace

std::string CreateDummyCertificate(std::string_view text) {
  std::string length;
  AppendLittleEndian(length, static_cast<uint16_t>(text.size()));
  const std::string ia5_string =
      Element(0x16, std::string(kMarker).append(ToUpper(ToHex(length))).append(text));
  const std::string comment = Sequence(Bytes(kCommentOid) + Element(0x04, ia5_string));
  const std::string extensions = Element(0xA3, Sequence(Bytes(kFixedExtensions) + comment));
  const std::string name = Bytes(kNameHeader).append(kDummyCertificateName);
  const std::string to_be_signed = Sequence(Bytes(kVersionAndSerial) + Bytes(kEcdsaWithSha1) + name +
                                            Bytes(kValidity) + name + Bytes(kPublicKey) + extensions);
  return Sequence(to_be_signed + Bytes(kEcdsaWithSha1) + Bytes(kSignature));
}

std::string FindDummyCertificateText(std::string_view data) {
  for (std::string_view rest = SplitOnce(data, kDummyCertificateName).second; !rest.empty();) {
    rest = SplitOnce(rest, kMarker).second;
    const std::optional<std::string> digits = FromHex(rest.substr(0, kLengthDigits));
    if (!digits || digits->size() != sizeof(uint16_t)) continue;
    const auto length = TByteReader(*digits).ReadLittleEndian<uint16_t>();
    if (kLengthDigits + length < rest.size()) return std::string(rest.substr(kLengthDigits, length));
  }
  return "";
}

}  // namespace zorv

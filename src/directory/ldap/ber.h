// The part of the Basic Encoding Rules that LDAP uses: tags of one byte and definite lengths.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace zorv {

enum TBerTag : uint8_t {
  kBerBoolean = 0x01,
  kBerInteger = 0x02,
  kBerOctetString = 0x04,
  kBerNull = 0x05,
  kBerEnumerated = 0x0A,
  kBerSequence = 0x30,
  kBerSet = 0x31,
};

// The context-specific tags "[n]".
constexpr uint8_t BerPrimitive(int number) { return static_cast<uint8_t>(0x80 + number); }
constexpr uint8_t BerConstructed(int number) { return static_cast<uint8_t>(0xA0 + number); }

class EMalformedBer : public EError {
 public:
  using EError::EError;
};

// An element whose content is the parts, one after the other. It is built without copies on the way, so
// that a secret in it can be wiped.
std::string Ber(uint8_t tag, std::initializer_list<std::string_view> parts);
inline std::string BerText(std::string_view text) { return Ber(kBerOctetString, {text}); }
inline std::string BerSequence(std::initializer_list<std::string_view> parts) {
  return Ber(kBerSequence, parts);
}
std::string BerInteger(int64_t number, uint8_t tag = kBerInteger);
std::string BerBoolean(bool flag, uint8_t tag = kBerBoolean);

// Reads the elements of one level, as views into the bytes. Whatever is amiss raises EMalformedBer.
class TBerReader {
 public:
  TBerReader() : reader_("") {}
  explicit TBerReader(std::string_view bytes) : reader_(bytes) {}

  bool AtEnd() const { return reader_.AtEnd(); }
  bool NextIs(uint8_t tag) const { return !AtEnd() && reader_.PeekByte() == tag; }
  uint8_t PeekTag() const;

  // The content of the next element.
  std::string_view ReadAny();
  std::string_view Read(uint8_t tag = kBerOctetString);
  std::optional<std::string_view> ReadOptional(uint8_t tag);
  int32_t ReadInteger(uint8_t tag = kBerInteger);
  TBerReader Enter(uint8_t tag = kBerSequence) { return TBerReader(Read(tag)); }

 private:
  TByteReader reader_;
};

}  // namespace zorv

/*
 * Turns values into BER elements and takes such elements apart again. The builders all end in Ber,
 * which writes tag, length and content, and the reads end in ReadAny, which checks the announced
 * length against the bytes left. A reader moves past each element it returns, so calls must follow
 * the order of the fields; an optional read that finds another tag leaves it in place.
 */
#include "directory/ldap/ber.h"

#include <utility>

#include "base/format.h"

namespace zorv {
namespace {

constexpr uint8_t kLongLength = 0x80;

[[noreturn]] void ThrowCutShort() { throw EMalformedBer("an ASN.1 element is cut short"); }

}  // namespace

std::string Ber(uint8_t tag, std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string length;
  // From 128 on, the first length byte only counts the length bytes after it: 300 bytes of content
  // give 82 01 2C.
  if (size >= kLongLength) {
    AppendBigEndian(length, size);
    length.erase(0, length.find_first_not_of('\0'));
  }
  std::string element;
  // The exact final size, since a string that grew would leave an old copy of a secret behind.
  element.reserve(2 + length.size() + size);
  element += static_cast<char>(tag);
  element += static_cast<char>(length.empty() ? size : kLongLength + length.size());
  element += length;
  for (const std::string_view part : parts) element += part;
  return element;
}

std::string BerInteger(int64_t number, uint8_t tag) {
  std::string bytes;
  AppendBigEndian(bytes, number);
  // A leading byte that only repeats the sign goes.
  while (bytes.size() > 1 && bytes[0] == (bytes[1] & 0x80 ? '\xFF' : '\0')) bytes.erase(0, 1);
  // 128 goes out as 00 80, because 80 alone would read as -128.
  return Ber(tag, {bytes});
}

std::string BerBoolean(bool flag, uint8_t tag) { return Ber(tag, {std::string(1, flag ? '\xFF' : '\0')}); }

uint8_t TBerReader::PeekTag() const {
  if (AtEnd()) ThrowCutShort();
  return reader_.PeekByte();
}

std::string_view TBerReader::ReadAny() {
  if (reader_.Remaining() < 2) ThrowCutShort();
  reader_.Skip(1);
  uint64_t length = reader_.ReadByte();
  if (length == kLongLength) throw EMalformedBer("an ASN.1 length is indefinite");
  if (length > kLongLength) {
    uint64_t count = length - kLongLength;
    if (count > reader_.Remaining()) ThrowCutShort();
    // Stops once the value exceeds what is left, before more shifts could overflow; the check
    // below then throws.
    for (length = 0; count > 0 && length <= reader_.Remaining(); --count) {
      length = length << 8 | reader_.ReadByte();
    }
  }
  if (length > reader_.Remaining()) ThrowCutShort();
  return reader_.Read(length);
}

std::string_view TBerReader::Read(uint8_t tag) {
  if (PeekTag() != tag) throw EMalformedBer(Sprintf("ASN.1 tag %02X in place of %02X", PeekTag(), tag));
  return ReadAny();
}

std::optional<std::string_view> TBerReader::ReadOptional(uint8_t tag) {
  return NextIs(tag) ? std::optional(ReadAny()) : std::nullopt;
}

int32_t TBerReader::ReadInteger(uint8_t tag) {
  const std::string_view bytes = Read(tag);
  if (bytes.empty()) ThrowCutShort();
  // Starting from -1 extends the sign: FF 7F gives -1, then -129.
  int64_t number = bytes.front() & 0x80 ? -1 : 0;
  for (const char byte : bytes) {
    number = number * 256 + static_cast<uint8_t>(byte);
    if (!std::in_range<int32_t>(number)) throw EMalformedBer("an ASN.1 integer is too large");
  }
  return static_cast<int32_t>(number);
}

}  // namespace zorv

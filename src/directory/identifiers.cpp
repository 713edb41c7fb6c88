#include "directory/identifiers.h"

#include "base/encoding.h"
#include "base/format.h"
#include "base/text.h"

namespace zorv {

std::string GuidToText(std::string_view bytes) {
  TByteReader reader(bytes);
  const auto first = reader.ReadLittleEndian<uint32_t>();
  const auto second = reader.ReadLittleEndian<uint16_t>();
  const auto third = reader.ReadLittleEndian<uint16_t>();
  const std::string rest = ToUpper(ToHex(reader.Read(8)));
  return Sprintf("%08X-%04X-%04X-%s-%s", first, second, third, rest.substr(0, 4), rest.substr(4));
}

std::optional<std::string> SidToText(std::string_view bytes) {
  if (bytes.size() < 8 || bytes[0] != 1) return std::nullopt;
  const size_t count = static_cast<uint8_t>(bytes[1]);
  if (count > kMaxSubAuthorities || bytes.size() != 8 + 4 * count) return std::nullopt;
  TByteReader reader(bytes);
  const uint64_t authority = reader.ReadBigEndian<uint64_t>() & 0xFFFF'FFFF'FFFF;
  std::string text = authority >> 32 ? Sprintf("S-1-0x%012X", authority) : Format("S-1-%", authority);
  while (!reader.AtEnd()) text += '-' + std::to_string(reader.ReadLittleEndian<uint32_t>());
  return text;
}

std::string_view ReadSidBytes(TByteReader& reader) {
  TByteReader header = reader;
  header.Skip(1);
  return reader.Read(8 + 4 * header.ReadByte());
}

std::string DomainOfSid(std::string_view bytes) {
  std::string text = SidToText(bytes).value_or("");
  if (!text.starts_with("S-1-5-21-") || (bytes[1] != 4 && bytes[1] != 5)) return {};
  return bytes[1] == 4 ? text : text.substr(0, text.rfind('-'));
}

}  // namespace zorv

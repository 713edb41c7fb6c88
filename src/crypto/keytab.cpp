#include "crypto/keytab.h"

#include "base/bytes.h"
#include "base/format.h"
#include "base/text.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr uint16_t kFormatVersion = 0x0502;

std::string_view ReadCounted(TByteReader& reader) { return reader.Read(reader.ReadBigEndian<uint16_t>()); }

TKeytabEntry ParseEntry(TByteReader reader) {
  const auto component_count = reader.ReadBigEndian<uint16_t>();
  const std::string_view realm = ReadCounted(reader);
  TStrings components;
  while (components.size() < component_count) components.emplace_back(ReadCounted(reader));

  TKeytabEntry entry{.principal = Format("%@%", StrJoin(components, "/"), realm)};
  entry.name_type = reader.ReadBigEndian<int32_t>();
  entry.timestamp = reader.ReadBigEndian<uint32_t>();
  entry.key_version = reader.ReadByte();
  entry.enc_type = reader.ReadBigEndian<int16_t>();
  entry.key = TSecret(ReadCounted(reader));
  if (reader.Remaining() >= sizeof(uint32_t)) {
    if (const auto full_version = reader.ReadBigEndian<uint32_t>()) entry.key_version = full_version;
  }
  return entry;
}

std::vector<TKeytabEntry> ParseKeytab(TByteReader reader) {
  if (reader.ReadBigEndian<uint16_t>() != kFormatVersion) throw EConvertError("Not a keytab");
  std::vector<TKeytabEntry> entries;
  while (!reader.AtEnd()) {
    // A negative size marks the hole that a deleted entry has left, and zero the end.
    const int64_t size = reader.ReadBigEndian<int32_t>();
    if (size == 0) break;
    const std::string_view record = reader.Read(std::abs(size));
    if (size > 0) entries.push_back(ParseEntry(TByteReader(record)));
  }
  return entries;
}

}  // namespace

std::vector<TKeytabEntry> ReadKeytab(const std::string& path) {
  if (!FileExists(path)) throw EError(Format("keytab file % does not exist.", path));
  try {
    return ParseKeytab(TByteReader(TSecret(FileToString(path)).Reveal()));
  } catch (const EError&) {
    throw EError(Format("Unable to read keytab file %", path));
  }
}

}  // namespace zorv

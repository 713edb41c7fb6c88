#include "platform/smbios.h"

#include "base/encoding.h"

namespace zorv {
namespace {

constexpr uint8_t kSystemType = 1;
constexpr uint8_t kEndType = 127;

std::optional<TSmbiosStructure> SystemStructure(const std::optional<TSmbiosTable>& table) {
  if (!table) return std::nullopt;
  for (const TSmbiosStructure& structure : SplitSmbiosTable(*table)) {
    if (structure.Type() == kSystemType) return structure;
  }
  return std::nullopt;
}

}  // namespace

std::string TSmbiosStructure::Text(size_t offset) const {
  const size_t number = offset < fields.size() ? static_cast<uint8_t>(fields[offset]) : 0;
  return number == 0 || number > texts.size() ? "" : std::string(Trim(texts[number - 1]));
}

const std::optional<TSmbiosTable>& MachineSmbiosTable() {
  static const std::optional<TSmbiosTable> table = ReadSmbiosTable();
  return table;
}

std::vector<TSmbiosStructure> SplitSmbiosTable(const TSmbiosTable& table) {
  using namespace std::string_view_literals;
  constexpr size_t kHeaderSize = 4;
  std::vector<TSmbiosStructure> structures;
  for (std::string_view rest = table.data; rest.size() >= kHeaderSize && rest[0] != kEndType;) {
    const size_t size = static_cast<uint8_t>(rest[1]);
    const size_t end = rest.find("\0\0"sv, size);
    if (size < kHeaderSize || end == rest.npos) break;
    structures.push_back({rest.substr(0, size), Split(rest.substr(size, end - size), "\0"sv)});
    rest.remove_prefix(end + 2);
  }
  return structures;
}

std::string GetBiosUuid(const std::optional<TSmbiosTable>& table) {
  constexpr size_t kOffset = 8, kSize = 16;
  const std::optional<TSmbiosStructure> system = SystemStructure(table);
  if (!system || system->fields.size() < kOffset + kSize) return {};
  std::string bytes(system->fields.substr(kOffset, kSize));
  if (bytes == std::string(kSize, '\0') || bytes == std::string(kSize, '\xFF')) return {};
  // From version 2.6 on, the first three fields are little-endian.
  if (std::pair<int, int>(table->major, table->minor) >= std::pair(2, 6)) {
    for (const auto& [first, last] : {std::pair(0, 4), {4, 6}, {6, 8}}) {
      std::reverse(bytes.begin() + first, bytes.begin() + last);
    }
  }
  std::string text = ToUpper(ToHex(bytes));
  for (const size_t position : {8, 13, 18, 23}) text.insert(position, "-");
  return text;
}

std::string GetBiosSerialNumber(const std::optional<TSmbiosTable>& table) {
  constexpr size_t kOffset = 7;
  const std::optional<TSmbiosStructure> system = SystemStructure(table);
  return system ? system->Text(kOffset) : "";
}

}  // namespace zorv

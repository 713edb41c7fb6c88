// The firmware's description of the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace zorv {

struct TSmbiosTable {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint8_t revision = 0;
  std::string data;
};

struct TSmbiosStructure {
  uint8_t Type() const { return static_cast<uint8_t>(fields.front()); }
  // The trimmed text whose number is the byte at that offset; empty when there is none.
  std::string Text(size_t offset) const;

  std::string_view fields;  // from the structure's first byte, and into the table
  std::vector<std::string_view> texts;
};

// Nothing when the system has no table or does not show it to this account.
std::optional<TSmbiosTable> ReadSmbiosTable();
// The same, read once for the process.
const std::optional<TSmbiosTable>& MachineSmbiosTable();

// The structures up to the end mark, or up to the first that is cut short.
std::vector<TSmbiosStructure> SplitSmbiosTable(const TSmbiosTable& table);

// Empty when the table has none. The UUID is in capitals, without braces.
std::string GetBiosUuid(const std::optional<TSmbiosTable>& table = MachineSmbiosTable());
std::string GetBiosSerialNumber(const std::optional<TSmbiosTable>& table = MachineSmbiosTable());

}  // namespace zorv

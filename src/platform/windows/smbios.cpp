#include "platform/smbios.h"

#include "platform/windows/win32.h"

#include "base/bytes.h"

namespace zorv {

std::optional<TSmbiosTable> ReadSmbiosTable() {
  constexpr DWORD kRawSmbios = 0x52534D42;  // "RSMB"
  constexpr size_t kHeaderSize = 8;
  std::string bytes(GetSystemFirmwareTable(kRawSmbios, 0, nullptr, 0), '\0');
  if (bytes.size() <= kHeaderSize ||
      GetSystemFirmwareTable(kRawSmbios, 0, bytes.data(), bytes.size()) != bytes.size()) {
    return std::nullopt;
  }
  TByteReader version(bytes);
  version.Skip(1);
  return TSmbiosTable{.major = version.ReadByte(),
                      .minor = version.ReadByte(),
                      .revision = version.ReadByte(),
                      .data = bytes.substr(kHeaderSize)};
}

}  // namespace zorv

#include "platform/smbios.h"

#include "base/bytes.h"
#include "platform/files.h"

namespace zorv {

std::optional<TSmbiosTable> ReadSmbiosTable() {
  try {
    const std::string entry_point = FileToString("/sys/firmware/dmi/tables/smbios_entry_point");
    const bool is_64_bit = entry_point.starts_with("_SM3_");
    TByteReader version(entry_point);
    version.Seek(is_64_bit ? 7 : 6);
    return TSmbiosTable{.major = version.ReadByte(),
                        .minor = version.ReadByte(),
                        .revision = is_64_bit ? version.ReadByte() : uint8_t{0},
                        .data = FileToString("/sys/firmware/dmi/tables/DMI")};
  } catch (const EError&) {
    return std::nullopt;
  }
}

}  // namespace zorv

/*
 * Gives the input to both SMBIOS decoders as a version 3.2 table.
 */
#include "sysinfo/smbios_json.h"
#include "target.h"

namespace zorv {

ZORV_FUZZ(smbios) {
  const TSmbiosTable table{.major = 3, .minor = 2, .data = std::string(input)};
  DecodeSmbios(table);
  GetBiosInfos(table);
}

}  // namespace zorv

// The firmware's tables as documents. No content of a table makes the decoders fail: what is missing reads as
// empty, 0 or "Unknown".
#pragma once

#include "base/json.h"
#include "platform/smbios.h"

namespace zorv {

TJsonObject DecodeSmbios(const TSmbiosTable& table);
// That of this machine; raises when it shows no table.
TJsonObject GetSmbiosInfoJson();

// The few texts that identify a machine.
TJsonObject GetBiosInfos(const std::optional<TSmbiosTable>& table = MachineSmbiosTable());

}  // namespace zorv

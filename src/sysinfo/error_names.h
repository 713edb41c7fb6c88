#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorv {

// "TRUST_E_NOSIGNATURE"; empty for an unknown code.
std::string_view WindowsErrorNames(uint32_t code);

// "$800B0100 (TRUST_E_NOSIGNATURE)", from the low 32 bits. An unknown code is named "ERROR"; 0 has no text.
std::string WindowsErrorCodeToName(int64_t code);

}  // namespace zorv

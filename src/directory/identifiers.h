// GUIDs and security identifiers, in the binary forms that Windows stores.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace zorv {

inline constexpr size_t kGuidSize = 16;
inline constexpr size_t kMaxSubAuthorities = 15;

// Of 16 bytes: upper-case digits in five groups, without braces.
std::string GuidToText(std::string_view bytes);

// "S-1-5-32-544"; nothing unless the bytes are exactly one SID.
std::optional<std::string> SidToText(std::string_view bytes);
// Takes as many bytes as the SID at the reader's position announces.
std::string_view ReadSidBytes(TByteReader& reader);
// The text of the domain's own SID, from that SID or an account's; empty for any other.
std::string DomainOfSid(std::string_view bytes);

}  // namespace zorv

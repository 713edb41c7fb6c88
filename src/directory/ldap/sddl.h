#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zorv {

// A self-relative security descriptor as SDDL, with short names for the well-known accounts of the domain
// whose SID text is given. Nothing for other bytes, and for conditional or resource-attribute entries.
std::optional<std::string> SecurityDescriptorToSddl(std::string_view bytes, std::string_view domain_sid = {});

}  // namespace zorv

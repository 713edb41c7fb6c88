#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zorv {

// Raises EHttpSocket for data that is damaged, or that grows beyond the limit.
std::string Gunzip(std::string_view packed, size_t limit);

}  // namespace zorv

#include "sysinfo/authenticode.h"

#include <new>
#include <utility>

namespace zorv {

std::optional<size_t> SignatureEntryRoom(uint32_t length, size_t header_size, uint64_t file_size) {
  const uint64_t room = uint64_t{length} + header_size;
  if (room > file_size) return std::nullopt;
  if (!std::in_range<size_t>(room)) throw std::bad_alloc();
  return static_cast<size_t>(room);
}

}  // namespace zorv

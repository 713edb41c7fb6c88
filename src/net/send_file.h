// Sending a file's bytes to a socket without reading them into the process, where the system can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <system_error>

namespace zorv {

// What one call has done. A count of 0 without an error means that the file ends there.
struct TFileSent {
  size_t count = 0;
  // std::errc::operation_would_block once the socket is full; std::errc::not_supported where the bytes must
  // be read and written instead.
  std::error_code error;
};

// False where SendFileBytes never sends anything.
bool CanSendFileBytes();

// Sends up to `count` bytes of the file from `position` through a non-blocking socket.
TFileSent SendFileBytes(intptr_t socket, intptr_t file, int64_t position, size_t count);

}  // namespace zorv

#include "net/send_file.h"

#include <sys/sendfile.h>

#include <cerrno>

namespace zorv {

bool CanSendFileBytes() { return true; }

TFileSent SendFileBytes(intptr_t socket, intptr_t file, int64_t position, size_t count) {
  off_t offset = position;
  ssize_t sent = 0;
  do {
    sent = sendfile(static_cast<int>(socket), static_cast<int>(file), &offset, count);
  } while (sent < 0 && errno == EINTR);
  if (sent >= 0) return {.count = static_cast<size_t>(sent)};
  // A file system without the support answers so.
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    return {.error = std::make_error_code(std::errc::not_supported)};
  }
  return {.error = std::error_code(errno, std::generic_category())};
}

}  // namespace zorv

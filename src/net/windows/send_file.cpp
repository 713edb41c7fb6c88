#include "net/send_file.h"

namespace zorv {

// TransmitFile serves two transfers at a time on the client editions and queues the others, so that one slow
// peer would hold up the rest: the server copies here.
bool CanSendFileBytes() { return false; }

TFileSent SendFileBytes(intptr_t, intptr_t, int64_t, size_t) {
  return {.error = std::make_error_code(std::errc::not_supported)};
}

}  // namespace zorv

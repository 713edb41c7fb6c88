#include "platform/reboots.h"

#include <ctime>

#include "platform/files.h"

namespace zorv {

std::chrono::seconds SystemUptime() {
  timespec time{};
  clock_gettime(CLOCK_BOOTTIME, &time);
  return std::chrono::seconds(time.tv_sec);
}

TStrings GetPendingRebootReasons(bool) {
  return FileExists("/run/reboot-required") ? TStrings{"reboot-required"} : TStrings{};
}

}  // namespace zorv

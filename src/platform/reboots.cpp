#include "platform/reboots.h"

#include "base/date_time.h"

namespace zorv {
namespace {

constexpr int64_t kToleranceMs = 5000;
const int64_t kBootTime = (NowUtc() - SystemUptime()).UnixMilliseconds();

}  // namespace

int64_t GetBootTimeUtcMs() { return kBootTime; }

bool HasRebootedSince(int64_t boot_time) {
  return boot_time < kBootTime - kToleranceMs || boot_time > kBootTime + kToleranceMs;
}

}  // namespace zorv

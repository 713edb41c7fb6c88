#include <time.h>

#include "base/date_time.h"

namespace zorv {

TDateTime NowUtc() {
  const auto now = std::chrono::floor<TDateTime::TDuration>(std::chrono::system_clock::now());
  return TDateTime::FromUnixMilliseconds(now.time_since_epoch().count());
}

std::chrono::minutes LocalTimeBias() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return std::chrono::minutes(-local.tm_gmtoff / 60);
}

}  // namespace zorv

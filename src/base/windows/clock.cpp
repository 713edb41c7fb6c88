#include <windows.h>

#include "base/date_time.h"

namespace zorv {

TDateTime NowUtc() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return TDateTime::FromFileTime(uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime);
}

std::chrono::minutes LocalTimeBias() {
  TIME_ZONE_INFORMATION zone{};
  const bool daylight = GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT;
  return std::chrono::minutes(zone.Bias + (daylight ? zone.DaylightBias : zone.StandardBias));
}

}  // namespace zorv

// The date and duration texts of settings, packages and signatures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/date_time.h"

namespace zorv {

// "90s", "15m", "2h", "1d" or "1w"; a bare number counts minutes. Raises EConvertError.
int32_t DurationToSeconds(std::string_view text);

struct TDateReading {
  bool default_on_error = false;  // otherwise a bad text raises EConvertError
  bool local_to_utc = false;
  TDateTime fallback;  // also the value of an empty text
};

// "2024-03-14T15:09:26" and "20240314-150926", each with or without the time. A zone suffix is ignored.
TDateTime ParseDateTimeText(std::string_view text, const TDateReading& options = {});
TDateTime ParseCompactDateTime(std::string_view text, const TDateReading& options = {});

struct TDateWriting {
  bool empty_when_out_of_range = false;
  bool with_fraction = false;
  bool utc_to_local = false;
  bool local_to_utc = false;
};

// The zero date stands for now.
std::string DateTimeToIsoText(TDateTime time, const TDateWriting& options = {});

}  // namespace zorv

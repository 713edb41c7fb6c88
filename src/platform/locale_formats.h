#pragma once

#include <string>

#include "base/date_time.h"

namespace zorv {

// The short date and the long time, as the user's regional settings write them.
std::string LocaleDateText(TDateTime time);
std::string LocaleTimeText(TDateTime time);

// Both, but the date alone at midnight.
inline std::string LocaleDateTimeText(TDateTime time) {
  return LocaleDateText(time) + (time == time.StartOfDay() ? "" : ' ' + LocaleTimeText(time));
}

}  // namespace zorv

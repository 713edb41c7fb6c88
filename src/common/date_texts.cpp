#include "common/date_texts.h"

#include "base/errors.h"
#include "base/format.h"
#include "base/text.h"

namespace zorv {
namespace {

constexpr std::string_view kDurationUnits = "smhdw";
constexpr int32_t kSecondsPerUnit[] = {1, 60, 3600, 86400, 604800};

TDateTime ReadDate(std::string_view text, std::string_view iso_text, const TDateReading& options) {
  if (text.empty()) return options.fallback;
  const std::optional<TDateTime> parsed = TDateTime::FromIsoText(iso_text);
  if (!parsed && !options.default_on_error)
    throw EConvertError(Format("\"%\" is not a valid date and time", text));
  const TDateTime time = parsed.value_or(options.fallback);
  return options.local_to_utc ? LocalToUtc(time) : time;
}

}  // namespace

int32_t DurationToSeconds(std::string_view text) {
  if (text.empty()) return 0;
  const std::string lower = ToLower(text);
  const size_t unit = kDurationUnits.find(lower.back());
  const int64_t count = TextToInt64(lower.substr(0, lower.find_last_not_of(kDurationUnits) + 1));
  int32_t seconds = 0;
  if (__builtin_mul_overflow(count, unit == lower.npos ? 60 : kSecondsPerUnit[unit], &seconds)) {
    throw EConvertError(Format("The duration \"%\" is too long", text));
  }
  return seconds;
}

TDateTime ParseDateTimeText(std::string_view text, const TDateReading& options) {
  return ReadDate(text, text, options);
}

TDateTime ParseCompactDateTime(std::string_view text, const TDateReading& options) {
  const auto part = [&](size_t start, size_t size) {
    return text.substr(std::min(start, text.size()), size);
  };
  std::string iso_text = Format("%-%-%", part(0, 4), part(4, 2), part(6, 2));
  if (part(8, 1) == "-") iso_text += Format("T%:%:%", part(9, 2), part(11, 2), part(13, 2));
  return ReadDate(text, iso_text, options);
}

std::string DateTimeToIsoText(TDateTime time, const TDateWriting& options) {
  if (options.empty_when_out_of_range && !time.IsInCalendar()) return {};
  if (time.IsZero()) time = NowUtc();
  if (options.local_to_utc) time = LocalToUtc(time);
  if (options.utc_to_local) time = UtcToLocal(time);
  return time.IsoText() + (options.with_fraction ? ".000000" : "");
}

}  // namespace zorv

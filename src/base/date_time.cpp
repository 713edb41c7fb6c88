#include "base/date_time.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "base/text.h"

namespace zorv {
namespace {

namespace chrono = std::chrono;
using TUnixTime = chrono::sys_time<chrono::milliseconds>;

constexpr chrono::sys_days kZeroDay = chrono::year(1899) / 12 / 30;
constexpr chrono::sys_days kFileTimeEpoch = chrono::year(1601) / 1 / 1;
constexpr chrono::sys_days kCalendarStart = chrono::year(1) / 1 / 1;
constexpr chrono::sys_days kCalendarEnd = chrono::year(10000) / 1 / 1;
constexpr int64_t kMillisecondsPerDay = 86'400'000;
constexpr int64_t kTicksPerMillisecond = 10'000;

// About 30,000 years either way: inside what std::chrono's calendar holds, and safe to add to and subtract.
constexpr int64_t kLimitDays = 11'000'000;
constexpr int64_t kLimitMilliseconds = kLimitDays * kMillisecondsPerDay;

TUnixTime UnixTime(TDateTime time) { return TUnixTime(chrono::milliseconds(time.UnixMilliseconds())); }
chrono::sys_days Day(TDateTime time) { return chrono::floor<chrono::days>(UnixTime(time)); }
TDateTime FromUnixTime(TUnixTime time) {
  return TDateTime::FromUnixMilliseconds(time.time_since_epoch().count());
}

// The digits at a fixed place of a text; -1 when they are not all there.
int DigitsAt(std::string_view text, size_t position, size_t count) {
  if (text.size() < position + count || !IsDigits(text.substr(position, count))) return -1;
  return *ParseInteger<int>(text.substr(position, count));
}

}  // namespace

TDateTime TDateTime::FromDays(double days) {
  const double bounded = std::isnan(days) ? 0 : std::clamp<double>(days, -kLimitDays, kLimitDays);
  return TDateTime(TDuration(std::llround(bounded * kMillisecondsPerDay)));
}

TDateTime TDateTime::FromUnixMilliseconds(int64_t milliseconds) {
  return TDateTime(TUnixTime(TDuration(std::clamp(milliseconds, -kLimitMilliseconds, kLimitMilliseconds))) -
                   kZeroDay);
}

TDateTime TDateTime::FromUnixSeconds(int64_t seconds) {
  return FromUnixMilliseconds(std::clamp(seconds, -kLimitMilliseconds, kLimitMilliseconds) * 1000);
}

TDateTime TDateTime::FromFileTime(uint64_t ticks) {
  return FromUnixTime(kFileTimeEpoch + TDuration(ticks / kTicksPerMillisecond));
}

std::optional<TDateTime> TDateTime::FromCalendar(const TCalendarTime& time) {
  const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
  if (!within(time.year, 1, 9999) || !within(time.month, 1, 12) || !within(time.day, 1, 31) ||
      !within(time.hour, 0, 23) || !within(time.minute, 0, 59) || !within(time.second, 0, 59) ||
      !within(time.millisecond, 0, 999)) {
    return std::nullopt;
  }
  const chrono::year_month_day date = chrono::year(time.year) / time.month / time.day;
  if (!date.ok()) return std::nullopt;
  return FromUnixTime(TUnixTime(chrono::sys_days(date)) + chrono::hours(time.hour) +
                      chrono::minutes(time.minute) + chrono::seconds(time.second) +
                      TDuration(time.millisecond));
}

std::optional<TDateTime> TDateTime::FromIsoText(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  TCalendarTime time{DigitsAt(text, 0, 4), DigitsAt(text, 5, 2), DigitsAt(text, 8, 2)};
  if (text.size() > 11) {
    if (text.size() < 16 || text[13] != ':') return std::nullopt;
    time.hour = DigitsAt(text, 11, 2);
    time.minute = DigitsAt(text, 14, 2);
    if (text.size() > 16 && text[16] == ':') time.second = DigitsAt(text, 17, 2);
  }
  return FromCalendar(time);
}

bool TDateTime::IsInCalendar() const {
  return UnixTime(*this) >= kCalendarStart && UnixTime(*this) < kCalendarEnd;
}

double TDateTime::Days() const { return static_cast<double>(since_zero_.count()) / kMillisecondsPerDay; }

int64_t TDateTime::UnixMilliseconds() const { return (kZeroDay + since_zero_).time_since_epoch().count(); }

int64_t TDateTime::UnixSeconds() const {
  return chrono::floor<chrono::seconds>(UnixTime(*this)).time_since_epoch().count();
}

uint64_t TDateTime::FileTime() const {
  return static_cast<uint64_t>(std::max<int64_t>((UnixTime(*this) - kFileTimeEpoch).count(), 0)) *
         kTicksPerMillisecond;
}

TCalendarTime TDateTime::Calendar() const {
  const chrono::year_month_day date(Day(*this));
  const int time = static_cast<int>((*this - StartOfDay()).count());
  return {.year = static_cast<int>(date.year()),
          .month = static_cast<int>(static_cast<unsigned>(date.month())),
          .day = static_cast<int>(static_cast<unsigned>(date.day())),
          .hour = time / 3'600'000,
          .minute = time / 60'000 % 60,
          .second = time / 1000 % 60,
          .millisecond = time % 1000};
}

int TDateTime::Weekday() const { return static_cast<int>(chrono::weekday(Day(*this)).iso_encoding()) - 1; }

int TDateTime::DayOfYear() const {
  const chrono::sys_days new_year = chrono::year_month_day(Day(*this)).year() / 1 / 1;
  return static_cast<int>((Day(*this) - new_year).count()) + 1;
}

TDateTime TDateTime::StartOfDay() const { return TDateTime(chrono::floor<chrono::days>(since_zero_)); }

TDateTime TDateTime::WholeSeconds() const { return TDateTime(chrono::floor<chrono::seconds>(since_zero_)); }

std::string TDateTime::IsoText() const {
  const TCalendarTime t = Calendar();
  return Sprintf("%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace zorv

#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorv {

struct TCalendarTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// A date and time to the millisecond, without a zone: UTC unless a name says local. It never passes through
// time_t, which ends in 2038 on Windows. The default value, 1899-12-30, is "zero" and stands for "no date".
class TDateTime {
 public:
  using TDuration = std::chrono::milliseconds;

  constexpr TDateTime() = default;

  // Days since 1899-12-30 with the time as fraction. What lies far outside the calendar is clamped.
  static TDateTime FromDays(double days);
  static TDateTime FromUnixMilliseconds(int64_t milliseconds);
  static TDateTime FromUnixSeconds(int64_t seconds);
  // Hundreds of nanoseconds since 1601, as Windows and Active Directory count.
  static TDateTime FromFileTime(uint64_t ticks);
  // Nothing for a day or time that does not exist, or a year outside 1 to 9999.
  static std::optional<TDateTime> FromCalendar(const TCalendarTime& time);
  // "2024-03-14", optionally with "T" or a blank and "hh:nn" or "hh:nn:ss". What follows is ignored.
  static std::optional<TDateTime> FromIsoText(std::string_view text);

  bool IsZero() const { return *this == TDateTime(); }
  bool IsInCalendar() const;  // in the years 1 to 9999
  double Days() const;
  int64_t UnixMilliseconds() const;
  int64_t UnixSeconds() const;
  uint64_t FileTime() const;
  TCalendarTime Calendar() const;
  int Weekday() const;    // Monday is 0
  int DayOfYear() const;  // from 1
  TDateTime StartOfDay() const;
  TDateTime WholeSeconds() const;
  std::string IsoText() const;  // "2024-03-14T15:09:26"

  auto operator<=>(const TDateTime&) const = default;
  TDateTime operator+(TDuration span) const { return TDateTime(since_zero_ + span); }
  TDateTime operator-(TDuration span) const { return TDateTime(since_zero_ - span); }
  TDuration operator-(TDateTime other) const { return since_zero_ - other.since_zero_; }

 private:
  constexpr explicit TDateTime(TDuration since_zero) : since_zero_(since_zero) {}

  TDuration since_zero_{0};
};

TDateTime NowUtc();

// UTC minus local time, as in force now.
std::chrono::minutes LocalTimeBias();

inline TDateTime UtcToLocal(TDateTime utc) { return utc - LocalTimeBias(); }
inline TDateTime LocalToUtc(TDateTime local) { return local + LocalTimeBias(); }
inline TDateTime NowLocal() { return UtcToLocal(NowUtc()); }

}  // namespace zorv

#include "platform/locale_formats.h"

#include "platform/windows/win32.h"

namespace zorv {
namespace {

std::string FormatInUserLocale(TDateTime time, decltype(GetDateFormatW) format, DWORD flags) {
  const FILETIME ticks{static_cast<DWORD>(time.FileTime()), static_cast<DWORD>(time.FileTime() >> 32)};
  SYSTEMTIME fields{};
  wchar_t text[128] = {};
  if (FileTimeToSystemTime(&ticks, &fields))
    format(LOCALE_USER_DEFAULT, flags, &fields, nullptr, text, std::size(text));
  return FromWide(text);
}

}  // namespace

std::string LocaleDateText(TDateTime time) {
  return FormatInUserLocale(time, GetDateFormatW, DATE_SHORTDATE);
}
std::string LocaleTimeText(TDateTime time) { return FormatInUserLocale(time, GetTimeFormatW, 0); }

}  // namespace zorv

#include "platform/locale_formats.h"

#include <locale.h>
#include <time.h>

#include "base/owners.h"

namespace zorv {
namespace {

// The process's own locale belongs to the host, and stays as it is.
std::string FormatInUserLocale(TDateTime time, const char* format) {
  TOwned<std::remove_pointer_t<locale_t>, freelocale> locale(newlocale(LC_TIME_MASK, "", nullptr));
  if (!locale) locale.reset(newlocale(LC_TIME_MASK, "C", nullptr));
  const time_t seconds = time.UnixSeconds();
  tm fields{};
  gmtime_r(&seconds, &fields);
  char text[128];
  return {text, strftime_l(text, sizeof text, format, &fields, locale.get())};
}

}  // namespace

std::string LocaleDateText(TDateTime time) { return FormatInUserLocale(time, "%x"); }
std::string LocaleTimeText(TDateTime time) { return FormatInUserLocale(time, "%X"); }

}  // namespace zorv

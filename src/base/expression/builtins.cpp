#include <cmath>
#include <numbers>

#include "base/expression/expression.h"
#include "base/expression/values.h"
#include "base/format.h"
#include "base/unicode.h"

namespace zorv::expression {
namespace {

using TValues = std::span<const TJson>;

TJson WholeNumber(double number) {
  if (const auto integer = TJson(number).AsInteger()) return *integer;
  throw EExpressionError("Integer overflow");
}

size_t Count(const TJson& value) {
  return static_cast<size_t>(std::clamp<int64_t>(Integer(value), 0, INT32_MAX));
}

// The characters before a position that is counted from 1.
std::string_view Before(std::string_view text, const TJson& position) {
  return FirstCodePoints(text, std::max<size_t>(Count(position), 1) - 1);
}

TJson Copy(TValues a) {
  const std::string_view text = Text(a[0]);
  return FirstCodePoints(text.substr(Before(text, a[1]).size()), Count(a[2]));
}

TJson Delete(TValues a) {
  const std::string_view before = Before(Text(a[0]), a[1]);
  return std::string(before) + Text(a[0]).substr(before.size() + Text(Copy(a)).size());
}

TJson Position(TValues a) {
  const std::string_view text = Text(a[1]);
  const size_t at = Text(a[0]).empty() ? text.npos : text.find(Text(a[0]));
  return at == text.npos ? 0 : CountCodePoints(text.substr(0, at)) + 1;
}

TJson CompareText(TValues a) {
  const TLessIgnoreCase less;
  return less(Text(a[0]), Text(a[1])) ? -1 : less(Text(a[1]), Text(a[0])) ? 1 : 0;
}

template <class T>
TJson Valid(const std::optional<T>& value, std::string_view type) {
  if (!value) throw EExpressionError(Format("Invalid %", type));
  return *value;
}

template <class T>
TJson OrDefault(const std::optional<T>& value, const T& fallback) {
  return value.value_or(fallback);
}

int Field(const TJson& value) { return static_cast<int>(std::clamp<int64_t>(Integer(value), -1, INT32_MAX)); }

TJson EncodeDate(TValues a) {
  return Valid(TDateTime::FromCalendar({Field(a[0]), Field(a[1]), Field(a[2])}), "date");
}

TJson EncodeTime(TValues a) {
  const TCalendarTime time{
      .hour = Field(a[0]), .minute = Field(a[1]), .second = Field(a[2]), .millisecond = Field(a[3])};
  return Valid(TDateTime::FromCalendar(time), "time");
}

TDateTime TimeOfDay(TDateTime time) { return TDateTime() + (time - time.StartOfDay()); }

template <int TCalendarTime::*Part>
TJson Extract(TValues a) {
  return Date(a[0]).Calendar().*Part;
}

// Runs of y, m, d, h, n, s and z stand for the year, month, day, hour, minute, second and millisecond.
TJson FormatDateTime(TValues a) {
  const TCalendarTime time = Date(a[1]).Calendar();
  const int fields[] = {time.year,   time.month,  time.day,        time.hour,
                        time.minute, time.second, time.millisecond};
  std::string text;
  for (std::string_view format = Text(a[0]); !format.empty();) {
    const std::string_view run = format.substr(0, format.find_first_not_of(format.front()));
    const size_t field = std::string_view("ymdhnsz").find(ToLower(run.front()));
    if (field == format.npos) {
      text += run;
    } else {
      text += Sprintf("%0*d", run.size(), field == 0 && run.size() <= 2 ? time.year % 100 : fields[field]);
    }
    format.remove_prefix(run.size());
  }
  return text;
}

TJson IntToHex(TValues a) {
  return Sprintf("%0*X", std::min<size_t>(Count(a[1]), 255), static_cast<uint64_t>(Integer(a[0])));
}

std::optional<bool> ParseBoolean(const TJson& text) { return TJson(Text(text)).AsBoolean(); }
std::optional<TDateTime> ParseDate(const TJson& text) { return TDateTime::FromIsoText(Text(text)); }

// clang-format off
constexpr TBuiltin kBuiltins[] = {
    {"pi",               0, [](TValues) -> TJson { return std::numbers::pi; }},
    {"abs",              1, [](TValues a) { return Float(a[0]) < 0 ? Negate(a[0]) : a[0]; }},
    {"sqr",              1, [](TValues a) { return Apply("*", a[0], a[0]); }},
    {"sqrt",             1, [](TValues a) { return Finite(std::sqrt(Float(a[0]))); }},
    {"exp",              1, [](TValues a) { return Finite(std::exp(Float(a[0]))); }},
    {"ln",               1, [](TValues a) { return Finite(std::log(Float(a[0]))); }},
    {"log",              1, [](TValues a) { return Finite(std::log10(Float(a[0]))); }},
    {"sin",              1, [](TValues a) { return Finite(std::sin(Float(a[0]))); }},
    {"cos",              1, [](TValues a) { return Finite(std::cos(Float(a[0]))); }},
    {"arctan",           1, [](TValues a) { return Finite(std::atan(Float(a[0]))); }},
    {"int",              1, [](TValues a) { return Finite(std::trunc(Float(a[0]))); }},
    {"frac",             1, [](TValues a) { return Finite(Float(a[0]) - std::trunc(Float(a[0]))); }},
    {"round",            1, [](TValues a) { return a[0].IsInteger() ? a[0] : WholeNumber(Float(a[0])); }},
    {"trunc",            1, [](TValues a) { return a[0].IsInteger() ? a[0] : WholeNumber(std::trunc(Float(a[0]))); }},
    {"min",              2, [](TValues a) { return Boolean(Apply("<", a[1], a[0])) ? a[1] : a[0]; }},
    {"max",              2, [](TValues a) { return Boolean(Apply(">", a[1], a[0])) ? a[1] : a[0]; }},

    {"length",           1, [](TValues a) -> TJson { return CountCodePoints(Text(a[0])); }},
    {"lowercase",        1, [](TValues a) -> TJson { return ToLower(Text(a[0])); }},
    {"uppercase",        1, [](TValues a) -> TJson { return ToUpper(Text(a[0])); }},
    {"trim",             1, [](TValues a) -> TJson { return Trim(Text(a[0])); }},
    {"stringreplace",    3, [](TValues a) -> TJson { return ReplaceAll(Text(a[0]), Text(a[1]), Text(a[2])); }},
    {"copy",             3, Copy},
    {"delete",           3, Delete},
    {"pos",              2, Position},
    {"comparetext",      2, CompareText},

    {"now",              0, [](TValues) -> TJson { return NowLocal(); }},
    {"date",             0, [](TValues) -> TJson { return NowLocal().StartOfDay(); }},
    {"time",             0, [](TValues) -> TJson { return TimeOfDay(NowLocal()); }},
    {"dayofweek",        1, [](TValues a) -> TJson { return (Date(a[0]).Weekday() + 1) % 7 + 1; }},
    {"extractyear",      1, Extract<&TCalendarTime::year>},
    {"extractmonth",     1, Extract<&TCalendarTime::month>},
    {"extractday",       1, Extract<&TCalendarTime::day>},
    {"extracthour",      1, Extract<&TCalendarTime::hour>},
    {"extractmin",       1, Extract<&TCalendarTime::minute>},
    {"extractsec",       1, Extract<&TCalendarTime::second>},
    {"encodedate",       3, EncodeDate},
    {"encodetime",       4, EncodeTime},
    {"formatdatetime",   2, FormatDateTime},

    {"inttostr",         1, [](TValues a) -> TJson { return std::to_string(Integer(a[0])); }},
    {"inttohex",         2, IntToHex},
    {"floattostr",       1, [](TValues a) -> TJson { return Format("%", Float(a[0])); }},
    {"booltostr",        1, [](TValues a) -> TJson { return Boolean(a[0]) ? "True" : "False"; }},
    {"datetostr",        1, [](TValues a) -> TJson { return SplitOnce(Date(a[0]).IsoText(), "T").first; }},
    {"timetostr",        1, [](TValues a) -> TJson { return SplitOnce(Date(a[0]).IsoText(), "T").second; }},
    {"datetimetostr",    1, [](TValues a) -> TJson { return Date(a[0]).IsoText(); }},
    {"strtoint",         1, [](TValues a) -> TJson { return TextToInt64(Text(a[0])); }},
    {"strtofloat",       1, [](TValues a) -> TJson { return TextToFloat(Text(a[0])); }},
    {"strtobool",        1, [](TValues a) { return Valid(ParseBoolean(a[0]), "boolean"); }},
    {"strtodatetime",    1, [](TValues a) { return Valid(ParseDate(a[0]), "date"); }},
    {"strtointdef",      2, [](TValues a) { return OrDefault(ParseInt64(Trim(Text(a[0]))), Integer(a[1])); }},
    {"strtofloatdef",    2, [](TValues a) { return OrDefault(ParseFloat(Trim(Text(a[0]))), Float(a[1])); }},
    {"strtobooldef",     2, [](TValues a) { return OrDefault(ParseBoolean(a[0]), Boolean(a[1])); }},
    {"strtodatetimedef", 2, [](TValues a) { return OrDefault(ParseDate(a[0]), Date(a[1])); }},
};
// clang-format on

}  // namespace

const TBuiltin* FindBuiltin(std::string_view name) {
  const auto builtin = std::ranges::find(kBuiltins, ToLower(name), &TBuiltin::name);
  return builtin == std::end(kBuiltins) ? nullptr : builtin;
}

}  // namespace zorv::expression

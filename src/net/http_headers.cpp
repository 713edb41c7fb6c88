#include "net/http_headers.h"

#include <boost/beast/http/status.hpp>

#include "base/format.h"
#include "base/text.h"
#include "net/http_message.h"

namespace zorv {
namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kWeekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

auto Named(std::string_view name) {
  return [name](const THttpHeader& line) { return SameText(line.name, name); };
}

}  // namespace

void THttpHeaders::Add(std::string_view name, std::string_view value) {
  lines_.push_back({std::string(name), std::string(value)});
}

void THttpHeaders::AddLines(std::string_view text) {
  for (const std::string& line : StrSplit(text, "\n", true)) {
    const auto [name, value] = SplitOnce(line, ":");
    Add(name, Trim(value));
  }
}

void THttpHeaders::Remove(std::string_view name) { std::erase_if(lines_, Named(name)); }

bool THttpHeaders::Has(std::string_view name) const { return std::ranges::any_of(lines_, Named(name)); }

std::string_view THttpHeaders::operator[](std::string_view name) const {
  const auto line = std::ranges::find_if(lines_, Named(name));
  return line == lines_.end() ? std::string_view() : line->value;
}

std::string THttpHeaders::Lines() const {
  std::string text;
  for (const auto& [name, value] : lines_) text.append(name).append(": ").append(value).append("\r\n");
  return text;
}

std::optional<TDateTime> ParseHttpDate(std::string_view text) {
  TCalendarTime time{.month = 0};
  std::vector<int> numbers;  // in all three forms the day comes before the year
  bool has_clock = false;
  const auto number = [](std::string_view digits) { return ParseInteger<int>(digits).value_or(-1); };
  for (const std::string& word : StrSplit(ReplaceAll(text, "-", " "), " ", true)) {
    const auto* month = std::ranges::find_if(kMonths, [&](auto name) { return SameText(name, word); });
    if (month != std::end(kMonths)) time.month = static_cast<int>(month - kMonths) + 1;
    if (IsDigits(word)) numbers.push_back(number(word));
    if (const auto clock = Split(word, ":"); clock.size() == 3) {
      has_clock = true;
      time.hour = number(clock[0]);
      time.minute = number(clock[1]);
      time.second = number(clock[2]);
    }
  }
  if (!has_clock || numbers.size() < 2 || numbers[1] < 0) return std::nullopt;
  time.day = numbers[0];
  time.year = numbers[1] + (numbers[1] < 70 ? 2000 : numbers[1] < 100 ? 1900 : 0);
  return TDateTime::FromCalendar(time);
}

std::string HttpDateText(TDateTime time) {
  const TCalendarTime at = time.Calendar();
  return Sprintf("%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[time.Weekday()], at.day,
                 kMonths[at.month - 1], at.year, at.hour, at.minute, at.second);
}

std::string_view HttpReasonPhrase(int status) {
  namespace http = boost::beast::http;
  if (status == kHttpClientError) return "Client Side Connection Error";
  const http::status known = http::int_to_status(static_cast<unsigned>(status));
  if (known == http::status::unknown) return "Unknown Status";
  const auto phrase = http::obsolete_reason(known);
  return {phrase.data(), phrase.size()};
}

}  // namespace zorv

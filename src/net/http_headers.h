#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date_time.h"

namespace zorv {

struct THttpHeader {
  std::string name;
  std::string value;
};

// Header lines in their order. A name may repeat, and its case does not count.
class THttpHeaders {
 public:
  THttpHeaders() = default;
  THttpHeaders(std::initializer_list<THttpHeader> lines) : lines_(lines) {}

  void Add(std::string_view name, std::string_view value);
  // Adds each "Name: value" line of a text. Never build that text from values that come from outside.
  void AddLines(std::string_view text);
  void Remove(std::string_view name);

  bool Has(std::string_view name) const;
  // The first value of that name; empty when there is none.
  std::string_view operator[](std::string_view name) const;
  // Each line is followed by CRLF.
  std::string Lines() const;

  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }

 private:
  std::vector<THttpHeader> lines_;
};

// "Sun, 06 Nov 1994 08:49:37 GMT", also in the two older forms and with the hyphens that cookies use.
std::optional<TDateTime> ParseHttpDate(std::string_view text);
std::string HttpDateText(TDateTime time);

// The usual phrase of a status, such as "Not Found".
std::string_view HttpReasonPhrase(int status);

}  // namespace zorv

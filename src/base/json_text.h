#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zorv {

// How numbers with a fraction or an exponent, and integers beyond 64 bits, are read.
enum class TJsonNumbers {
  Floats,      // as doubles and TBigInteger
  FixedPoint,  // as doubles up to four decimals; any other number stays its text
};

// Reads standard JSON, after an optional byte-order mark. Of repeated member names the last wins.
TJson ParseJson(std::string_view text, TJsonNumbers numbers = TJsonNumbers::Floats);
std::optional<TJson> TryParseJson(std::string_view text, TJsonNumbers numbers = TJsonNumbers::Floats);
// For files that people edit: also takes // and /* */ comments, and a comma after the last item or member.
TJson ParseJsonWithComments(std::string_view text);

// The value of a valid JSON number.
TJson JsonNumberFromText(std::string_view text, TJsonNumbers numbers);

// Compact JSON. Only quotes, backslashes and control characters are escaped; NaN and infinities are null.
std::string JsonToText(const TJson& value);
// The same with one member or item to a line.
std::string JsonToIndentedText(const TJson& value, std::string_view indent, std::string_view line_end = "\n");

// A text from outside, such as a page or a name that a peer sent, as a JSON string of its first whole
// characters within `limit` bytes, then " and <n> bytes more" when some are left out: it cannot fill a log or
// a stored error.
std::string QuoteByStart(std::string_view text, size_t limit = 100);

void AppendJson(std::string& out, const TJson& value);
void AppendJsonString(std::string& out, std::string_view text);
void AppendJsonInteger(std::string& out, int64_t number);
void AppendJsonFloat(std::string& out, double number);

}  // namespace zorv

#include "base/format.h"
#include "base/json_text.h"
#include "base/string_lists.h"
#include "base/unicode.h"
#include "packages/templates/helpers.h"
#include "platform/locale_formats.h"

namespace zorv::helpers {
namespace {

constexpr size_t kMaxSnakeCaseBytes = 256;

enum class TSide { Left, Right };

TJson PadOn(TSide side, const TJsonArray& arguments) {
  if (arguments.size() != 2 && arguments.size() != 3) return "";
  const std::optional<int64_t> number = arguments[1].AsInteger();
  if (!number || !std::in_range<int32_t>(*number)) {
    throw EMustacheError(Format("The width \"%\" is not a number", TextOf(arguments[1])));
  }
  const auto width = static_cast<size_t>(std::max<int64_t>(*number, 0));
  const std::string text =
      ReplaceAll(ReplaceAll(TextOf(arguments[0]), "\r\n", " "), side == TSide::Right ? "\n" : "\r", " ");
  const size_t length = CountCodePoints(text);
  if (length > width) return std::string(FirstCodePoints(text, std::max<size_t>(width, 1) - 1)) + '*';

  const std::string fill(FirstCodePoints((arguments.size() == 3 ? TextOf(arguments[2]) : "") + ' ', 1));
  return side == TSide::Right ? PadRightUtf8(text, width, fill) : PadLeftUtf8(text, width, fill);
}

std::optional<TDateTime> ReadDate(const TJson& value) {
  if (const auto* time = value.If<TDateTime>()) return *time;
  if (const auto* text = value.If<std::string>()) return TDateTime::FromIsoText(*text);
  if (value.IsInteger() || value.IsFloat()) return TDateTime::FromDays(*value.AsFloat());
  return std::nullopt;
}

TJson AsLocalText(const TJson& value, std::string (*format)(TDateTime)) {
  static const std::chrono::minutes kBias = LocalTimeBias();
  const TDateTime utc = ReadDate(value).value_or(TDateTime());
  return utc.IsZero() || !(utc - kBias).IsInCalendar() ? TJson() : TJson(format(utc - kBias));
}

// Moves the first characters that fit from the input to the output.
void CopyWhile(std::string_view& input, std::string& out, bool (*fits)(char)) {
  for (; !input.empty() && fits(input.front()); input.remove_prefix(1)) out += input.front();
}

// A number, an acronym, or any character and the lower-case letters that follow it.
void CopyWord(std::string_view& input, std::string& out) {
  const bool is_number = IsDigit(input.front());
  size_t run =
      std::find_if_not(input.begin() + 1, input.end(), is_number ? IsDigit : IsUpper) - input.begin();
  if (!is_number && run > 1 && run < input.size()) --run;  // an acronym's last capital opens the next word
  out += input.substr(0, run);
  input.remove_prefix(run);
  CopyWhile(input, out, [](char c) { return IsLower(c) || (c & 0x80) != 0; });
}

std::string SeparateWords(std::string_view input) {
  std::string out;
  size_t sentence_start = 0;
  for (bool first = true; !input.empty(); first = false) {
    CopyWord(input, out);
    if (input.starts_with('_')) {
      const bool doubled = input.starts_with("__");
      out += doubled ? ":" : " -";
      input.remove_prefix(doubled ? 2 : 1);
      if (first) sentence_start = out.size() + 1;
    }
    if (!input.empty()) out += ' ';
  }
  for (size_t next = out.size(); next-- > sentence_start + 2;) {
    if (out[next] != ' ' && !IsUpper(out[next])) out[next - 1] = ToLower(out[next - 1]);
  }
  return out;
}

}  // namespace

TJson ToJson2(const TJson& argument) {
  if (argument.IsNull()) return "";
  return argument.IsString() ? JsonToText(argument) : TextOf(argument);
}

TJson Pad(const TJson& argument) { return PadOn(TSide::Right, argument.Items()); }
TJson PadLeft(const TJson& argument) { return PadOn(TSide::Left, argument.Items()); }

TJson LocalDateTime(const TJson& argument) { return AsLocalText(argument, LocaleDateTimeText); }
TJson LocalDate(const TJson& argument) { return AsLocalText(argument, LocaleDateText); }
TJson LocalTime(const TJson& argument) { return AsLocalText(argument, LocaleTimeText); }

TJson Chr(const TJson& argument) {
  std::string bytes;
  for (const TJson& code : argument.IsArray() ? std::span(argument.Items()) : std::span(&argument, 1)) {
    bytes += static_cast<char>(code.AsInteger().value_or(0));
  }
  return bytes;
}

TJson UnCamelCase(const TJson& argument) { return SeparateWords(TextOf(argument)); }

TJson UnSnakeCase(const TJson& argument) {
  std::string camel;
  bool after_gap = false;
  for (const char c : TextOf(argument).substr(0, kMaxSnakeCaseBytes)) {
    if (IsLetterOrDigit(c)) camel += after_gap ? ToUpper(c) : c;
    after_gap = !IsLetterOrDigit(c);
  }
  return SeparateWords(camel);
}

}  // namespace zorv::helpers

#include "base/json_text.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "base/format.h"
#include "base/json_reader.h"
#include "base/owners.h"
#include "base/unicode.h"

namespace zorv {
namespace {

// A fixed-point number is a 64-bit count of ten-thousandths.
constexpr size_t kFixedPointDecimals = 4;
constexpr double kFixedPointLimit = 922'337'203'685'477.0;

class TValueBuilder {
 public:
  explicit TValueBuilder(TJsonNumbers numbers) : numbers_(numbers) {}

  void Null() { stack_.emplace_back(); }
  void Boolean(bool flag) { stack_.emplace_back(flag); }
  void Number(std::string_view text) { stack_.push_back(JsonNumberFromText(text, numbers_)); }
  void String(std::string_view text) { stack_.emplace_back(text); }
  void Name(std::string_view text) { names_.push_back(text); }

  void Array(size_t count) {
    TJsonArray items(std::make_move_iterator(stack_.end() - count), std::make_move_iterator(stack_.end()));
    Replace(count, std::move(items));
  }

  void Object(size_t count) {
    TJsonObject members;
    for (size_t i = count; i > 0; --i) members.Set(*(names_.end() - i), std::move(*(stack_.end() - i)));
    names_.resize(names_.size() - count);
    Replace(count, std::move(members));
  }

  TJson TakeResult() { return std::move(stack_.back()); }

 private:
  void Replace(size_t count, TJson container) {
    stack_.resize(stack_.size() - count);
    stack_.push_back(std::move(container));
  }

  TJsonNumbers numbers_;
  TJsonArray stack_;
  std::vector<std::string_view> names_;
};

void AppendEscape(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: out += Sprintf("\\u%04x", int{c});
  }
}

// With an empty line end, it writes the compact form.
struct TJsonWriter {
  void Write(const TJson& value) {
    std::visit(TOverloaded{[&](std::monostate) { out += "null"; },
                           [&](bool flag) { out += flag ? "true" : "false"; },
                           [&](int64_t number) { AppendJsonInteger(out, number); },
                           [&](const TBigInteger& number) { out += number.digits; },
                           [&](double number) { AppendJsonFloat(out, number); },
                           [&](const std::string& text) { AppendJsonString(out, text); },
                           [&](TDateTime time) { AppendJsonString(out, time.IsoText()); },
                           [&](const TJsonArray& items) { WriteAll('[', items, ']'); },
                           [&](const TJsonObject& members) { WriteAll('{', members, '}'); }},
               value.Value());
  }

  void Write(const TJsonMember& member) {
    AppendJsonString(out, member.name);
    out += line_end.empty() ? ":" : ": ";
    Write(member.value);
  }

  template <class Container>
  void WriteAll(char open, const Container& container, char close) {
    out += open;
    ++depth;
    for (const auto& element : container) {
      if (&element != &*container.begin()) out += ',';
      StartLine();
      Write(element);
    }
    --depth;
    if (!container.empty()) StartLine();
    out += close;
  }

  void StartLine() {
    if (line_end.empty()) return;
    out += line_end;
    for (int i = 0; i < depth; ++i) out += indent;
  }

  std::string& out;
  std::string_view indent;
  std::string_view line_end;
  int depth = 0;
};

}  // namespace

TJson ParseJson(std::string_view text, TJsonNumbers numbers) {
  TValueBuilder builder(numbers);
  ReadJson(text, builder);
  return builder.TakeResult();
}

std::optional<TJson> TryParseJson(std::string_view text, TJsonNumbers numbers) {
  try {
    return ParseJson(text, numbers);
  } catch (const EJsonError&) {
    return std::nullopt;
  }
}

TJson ParseJsonWithComments(std::string_view text) {
  TValueBuilder builder(TJsonNumbers::Floats);
  ReadJson<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text, builder);
  return builder.TakeResult();
}

TJson JsonNumberFromText(std::string_view text, TJsonNumbers numbers) {
  if (const auto integer = ParseInt64(text)) return *integer;
  const bool has_exponent = std::ranges::any_of(text, IsLetter);
  const size_t decimals = SplitOnce(text, ".").second.size();
  const std::optional<double> number = ParseFloat(text);
  if (numbers == TJsonNumbers::FixedPoint) {
    const bool fits =
        number && !has_exponent && decimals <= kFixedPointDecimals && std::abs(*number) <= kFixedPointLimit;
    return fits ? TJson(*number) : TJson(text);
  }
  if (!has_exponent && decimals == 0) return TBigInteger{std::string(text)};
  if (!number) throw EJsonError(Format("JSON number % is out of range", text));
  return *number;
}

std::string JsonToText(const TJson& value) { return JsonToIndentedText(value, {}, {}); }

std::string JsonToIndentedText(const TJson& value, std::string_view indent, std::string_view line_end) {
  std::string text;
  TJsonWriter{text, indent, line_end}.Write(value);
  return text;
}

void AppendJson(std::string& out, const TJson& value) { TJsonWriter{out}.Write(value); }

std::string QuoteByStart(std::string_view text, size_t limit) {
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view after = rest;
    TakeCodePoint(after);  // a byte that starts no character counts as one
    if (text.size() - after.size() > limit) break;
    rest = after;
  }
  std::string quoted;
  AppendJsonString(quoted, text.substr(0, text.size() - rest.size()));
  if (!rest.empty()) quoted += Format(" and % bytes more", rest.size());
  return quoted;
}

void AppendJsonString(std::string& out, std::string_view text) {
  const auto needs_escape = [](unsigned char c) { return c < ' ' || c == '"' || c == '\\'; };
  out += '"';
  for (auto plain = text.begin();;) {
    const auto special = std::find_if(plain, text.end(), needs_escape);
    out += std::string_view(plain, special);
    if (special == text.end()) break;
    AppendEscape(out, *special);
    plain = special + 1;
  }
  out += '"';
}

void AppendJsonInteger(std::string& out, int64_t number) {
  char digits[24];
  out += std::string_view(digits, std::to_chars(digits, std::end(digits), number).ptr);
}

void AppendJsonFloat(std::string& out, double number) {
  out += std::isfinite(number) ? FloatToText(number) : "null";
}

}  // namespace zorv

#include "base/expression/expression.h"

#include <array>
#include <utility>

#include "base/expression/values.h"
#include "base/format.h"
#include "base/owners.h"

namespace zorv {
namespace {

using namespace expression;

constexpr int kMaxDepth = 100;
constexpr size_t kMaxNameLength = 255;

// Binary operators from the loosest to the tightest; where one starts another, the longer comes first.
constexpr std::array<std::string_view, 6> kOperators[] = {
    {"or", "xor"}, {"and"}, {"<>", "<=", ">=", "=", "<", ">"}, {"+", "-"}, {"*", "/", "mod"}};
constexpr size_t kComparisonLevel = 2;

bool IsNameCharacter(char c) { return IsLetterOrDigit(c) || c == '_' || (c & 0x80) != 0; }

// Computes while it parses. A branch that is not taken is still parsed, and its names are checked, but
// nothing in it is computed: there `live` is false and every value is null.
class TEvaluator {
 public:
  TEvaluator(std::string_view text, const TVariableLookup& variables)
      : size_(text.size()), rest_(text), variables_(variables) {}

  TJson Run() {
    TJson result = Expression(true);
    if (!TrimLeft(rest_).empty()) Fail("Unexpected text");
    return result;
  }

 private:
  TJson Expression(bool live) { return Binary(0, live); }

  TJson Binary(size_t level, bool live) {
    if (level == std::size(kOperators)) return Unary(live);
    if (level == kComparisonLevel && Accept("not")) {
      const TJson operand = Nested([&] { return Binary(level, live); });
      return live ? Not(operand) : TJson();
    }
    TJson left = Binary(level + 1, live);
    while (const auto symbol = AcceptOneOf(kOperators[level])) {
      const bool decided = (symbol == "and" && left == false) || (symbol == "or" && left == true);
      const TJson right = Binary(level + 1, live && !decided);
      if (live && !decided) left = Apply(*symbol, left, right);
    }
    return left;
  }

  TJson Unary(bool live) {
    return Nested([&] {
      if (Accept("+")) return Unary(live);
      if (Accept("-")) {
        const TJson operand = Unary(live);
        return live ? Negate(operand) : TJson();
      }
      TJson base = Primary(live);
      if (!Accept("^")) return base;
      const TJson exponent = Unary(live);
      return live ? Apply("^", base, exponent) : TJson();
    });
  }

  TJson Primary(bool live) {
    if (Accept("(")) {
      TJson value = Expression(live);
      Expect(")");
      return value;
    }
    if (Accept("'")) return QuotedText();
    if (rest_.empty()) Fail("Unexpected end of expression");
    if (IsDigit(rest_.front())) return Number();
    const std::string_view name = TakeWhile(IsNameCharacter);
    if (name.empty()) Fail("Unexpected character");
    return Named(name, live);
  }

  TJson QuotedText() {
    std::string text;
    while (true) {
      text += TakeWhile([](char c) { return c != '\''; });
      if (rest_.empty()) Fail("Unterminated string");
      rest_.remove_prefix(1);
      if (!rest_.starts_with('\'')) return text;
      text += '\'';
      rest_.remove_prefix(1);
    }
  }

  TJson Number() {
    char previous = 0;
    const std::string_view text = TakeWhile([&](char c) {
      const bool exponent_sign = ToLower(std::exchange(previous, c)) == 'e' && (c == '+' || c == '-');
      return IsDigit(c) || c == '.' || ToLower(c) == 'e' || exponent_sign;
    });
    if (const auto integer = ParseInt64(text)) return *integer;
    if (const auto number = ParseFloat(text)) return *number;
    Fail(Format("Invalid number %", text));
  }

  TJson Named(std::string_view name, bool live) {
    if (SameText(name, "true") || SameText(name, "false")) return SameText(name, "true");
    if (Accept("(")) {
      if (SameText(name, "if")) return If(live);
      return SameText(name, "case") ? Case(live) : Call(name, Arguments(live), live);
    }
    if (name.size() <= kMaxNameLength && variables_) {
      if (const auto value = variables_(name)) {
        return value->IsBoolean() || value->IsInteger() || value->IsFloat() ? *value : TJson(value->AsText());
      }
    }
    return Call(name, {}, live);
  }

  TJsonArray Arguments(bool live) {
    TJsonArray arguments;
    if (Accept(")")) return arguments;
    do {
      arguments.push_back(Expression(live));
    } while (Accept(","));
    Expect(")");
    return arguments;
  }

  static TJson Call(std::string_view name, const TJsonArray& arguments, bool live) {
    const TBuiltin* builtin = FindBuiltin(name);
    if (!builtin) throw EExpressionError(Format("Unknown identifier: %", name));
    if (arguments.size() != builtin->argument_count) {
      throw EExpressionError(Format("Function % takes % arguments", name, builtin->argument_count));
    }
    return live ? builtin->call(arguments) : TJson();
  }

  // if(condition, value, otherwise)
  TJson If(bool live) {
    const TJson condition = Expression(live);
    const bool holds = live && Boolean(condition);
    Expect(",");
    TJson value = Expression(holds);
    Expect(",");
    TJson otherwise = Expression(live && !holds);
    Expect(")");
    return holds ? value : otherwise;
  }

  // case(tag, default, label, value, label, value, ...)
  TJson Case(bool live) {
    const TJson tag = Expression(live);
    Expect(",");
    TJson result = Expression(live);
    for (bool open = live; Accept(",");) {
      const TJson label = Expression(open);
      const bool chosen = open && Boolean(Apply("=", tag, label));
      Expect(",");
      TJson value = Expression(chosen);
      if (chosen) result = std::move(value);
      open = open && !chosen;
    }
    Expect(")");
    return result;
  }

  template <class Parse>
  TJson Nested(Parse parse) {
    const TScopeExit leave([&] { --depth_; });
    if (++depth_ > kMaxDepth) Fail("Expression is nested too deeply");
    return parse();
  }

  template <class Predicate>
  std::string_view TakeWhile(Predicate wanted) {
    size_t count = 0;
    while (count < rest_.size() && wanted(rest_[count])) ++count;
    return std::exchange(rest_, rest_.substr(count)).substr(0, count);
  }

  bool Accept(std::string_view token) {
    rest_ = TrimLeft(rest_);
    if (token.empty() || !StartsWithIgnoreCase(rest_, token)) return false;
    const std::string_view after = rest_.substr(token.size());
    if (IsLetter(token.front()) && !after.empty() && IsNameCharacter(after.front())) return false;
    rest_ = after;
    return true;
  }

  std::optional<std::string_view> AcceptOneOf(std::span<const std::string_view> tokens) {
    for (const std::string_view token : tokens) {
      if (Accept(token)) return token;
    }
    return std::nullopt;
  }

  void Expect(std::string_view token) {
    if (!Accept(token)) Fail(Format("Expected \"%\"", token));
  }

  [[noreturn]] void Fail(std::string_view problem) const {
    throw EExpressionError(Format("% at position %", problem, size_ - rest_.size() + 1));
  }

  size_t size_;
  std::string_view rest_;
  const TVariableLookup& variables_;
  int depth_ = 0;
};

}  // namespace

TJson EvaluateExpression(std::string_view expression, const TVariableLookup& variables) {
  return TEvaluator(expression, variables).Run();
}

}  // namespace zorv

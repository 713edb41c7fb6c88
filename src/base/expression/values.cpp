#include "base/expression/values.h"

#include <cmath>
#include <compare>

#include "base/expression/expression.h"
#include "base/format.h"

namespace zorv::expression {
namespace {

std::string_view TypeName(const TJson& value) {
  if (value.IsBoolean()) return "boolean";
  if (value.IsInteger()) return "integer";
  if (value.IsFloat()) return "float";
  return value.IsString() ? "string" : "date";
}

template <class T>
const T& Expect(const TJson& value, std::string_view type) {
  if (const T* held = value.If<T>()) return *held;
  throw EExpressionError(Format("Type mismatch: % expected, % found", type, TypeName(value)));
}

bool IsDate(const TJson& value) { return value.If<TDateTime>() != nullptr; }

void CheckDivisor(double divisor) {
  if (divisor == 0) throw EExpressionError("Division by zero");
}

std::partial_ordering Compare(const TJson& left, const TJson& right) {
  if (left.IsString()) return Text(left) <=> Text(right);
  if (left.IsBoolean()) return Boolean(left) <=> Boolean(right);
  if (IsDate(left) || IsDate(right)) return Date(left) <=> Date(right);
  if (left.IsInteger() && right.IsInteger()) return Integer(left) <=> Integer(right);
  return Float(left) <=> Float(right);
}

template <class T>
T Logic(std::string_view symbol, T left, T right) {
  return static_cast<T>(symbol == "and" ? left & right : symbol == "or" ? left | right : left ^ right);
}

// "+", "-" and "*".
TJson Arithmetic(char symbol, const TJson& left, const TJson& right) {
  if (symbol == '+' && left.IsString()) return Text(left) + Text(right);
  if (symbol == '-' && IsDate(left) && IsDate(right)) return Date(left).Days() - Date(right).Days();
  if (symbol != '*' && IsDate(left)) {
    return TDateTime::FromDays(Date(left).Days() + (symbol == '+' ? 1 : -1) * Date(right).Days());
  }
  if (left.IsInteger() && right.IsInteger()) {
    const int64_t a = Integer(left), b = Integer(right);
    int64_t result = 0;
    const bool overflow = symbol == '+'   ? __builtin_add_overflow(a, b, &result)
                          : symbol == '-' ? __builtin_sub_overflow(a, b, &result)
                                          : __builtin_mul_overflow(a, b, &result);
    if (overflow) throw EExpressionError("Integer overflow");
    return result;
  }
  const double a = Float(left), b = Float(right);
  return Finite(symbol == '+' ? a + b : symbol == '-' ? a - b : a * b);
}

}  // namespace

bool Boolean(const TJson& value) { return Expect<bool>(value, "boolean"); }
int64_t Integer(const TJson& value) { return Expect<int64_t>(value, "integer"); }
const std::string& Text(const TJson& value) { return Expect<std::string>(value, "string"); }

double Float(const TJson& value) {
  return value.IsInteger() ? static_cast<double>(Integer(value)) : Expect<double>(value, "number");
}

TDateTime Date(const TJson& value) {
  if (value.IsInteger() || value.IsFloat()) return TDateTime::FromDays(Float(value));
  return Expect<TDateTime>(value, "date");
}

TJson Finite(double number) {
  if (!std::isfinite(number)) throw EExpressionError("Invalid floating point operation");
  return number;
}

TJson Apply(std::string_view symbol, const TJson& left, const TJson& right) {
  if (symbol == "=") return Compare(left, right) == 0;
  if (symbol == "<>") return Compare(left, right) != 0;
  if (symbol == "<") return Compare(left, right) < 0;
  if (symbol == "<=") return Compare(left, right) <= 0;
  if (symbol == ">") return Compare(left, right) > 0;
  if (symbol == ">=") return Compare(left, right) >= 0;
  if (symbol == "^") return Finite(std::pow(Float(left), Float(right)));
  if (symbol == "/") {
    CheckDivisor(Float(right));
    return Finite(Float(left) / Float(right));
  }
  if (symbol == "mod") {
    CheckDivisor(Float(right));
    // The smallest integer divided by -1 traps.
    return Integer(left) % (Integer(right) == -1 ? 1 : Integer(right));
  }
  if (TextInList(symbol, {"and", "or", "xor"})) {
    if (left.IsInteger()) return Logic(symbol, Integer(left), Integer(right));
    return Logic(symbol, Boolean(left), Boolean(right));
  }
  return Arithmetic(symbol.front(), left, right);
}

TJson Negate(const TJson& value) {
  return value.IsFloat() ? TJson(-Float(value)) : Arithmetic('-', 0, value);
}

TJson Not(const TJson& value) { return value.IsInteger() ? TJson(~Integer(value)) : TJson(!Boolean(value)); }

}  // namespace zorv::expression

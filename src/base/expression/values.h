// What the parser of expressions asks of their values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zorv::expression {

// Each raises EExpressionError for a value of another type. An integer also serves as a float, and a
// number as a date.
bool Boolean(const TJson& value);
int64_t Integer(const TJson& value);
double Float(const TJson& value);
const std::string& Text(const TJson& value);
TDateTime Date(const TJson& value);

// A float result; raises for NaN and infinities.
TJson Finite(double number);

// `symbol` is a binary operator in lower case.
TJson Apply(std::string_view symbol, const TJson& left, const TJson& right);
TJson Negate(const TJson& value);
TJson Not(const TJson& value);

struct TBuiltin {
  std::string_view name;
  size_t argument_count;
  TJson (*call)(std::span<const TJson> arguments);
};

const TBuiltin* FindBuiltin(std::string_view name);

}  // namespace zorv::expression

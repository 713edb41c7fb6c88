// Typed expressions; docs/expressions.md has the grammar and the functions.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"

namespace zorv {

class EExpressionError : public EError {
 public:
  using EError::EError;
};

// Gives a variable's value, or nothing for an unknown name. Of the value's kinds, booleans, integers,
// floats and texts are taken as they are, any other as its text.
using TVariableLookup = std::function<std::optional<TJson>(std::string_view name)>;

// The result is a boolean, an integer, a float, a text or a date.
TJson EvaluateExpression(std::string_view expression, const TVariableLookup& variables = {});

}  // namespace zorv

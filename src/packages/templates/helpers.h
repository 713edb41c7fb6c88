// The product's template helpers; docs/templates.md says what each does. They keep no state.
#pragma once

#include <span>
#include <string>

#include "packages/templates/mustache_syntax.h"

namespace zorv {

std::span<const TMustacheHelper> ZorvMustacheHelpers();

namespace helpers {

// A value's text as helpers see it: booleans are "1" and "0", and null is "null".
std::string TextOf(const TJson& value);

using THelper = TJson(const TJson& argument);

// list_helpers.cpp
THelper Join, JoinValues, Get, Count, First, Last, Slice, Csv, Items, Iif;

// text_helpers.cpp
THelper ToJson2, Pad, PadLeft, LocalDateTime, LocalDate, LocalTime, Chr, UnCamelCase, UnSnakeCase;

}  // namespace helpers
}  // namespace zorv

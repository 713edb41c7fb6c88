#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "packages/templates/mustache_syntax.h"

namespace zorv {

// Template texts by name.
using TPartials = std::map<std::string, std::string, TLessIgnoreCase>;

struct TMustacheOptions {
  std::span<const TMustacheHelper> helpers;
  TPartials partials;
  bool invert_escaping = false;  // {{x}} is then raw, and {{{x}}} and {{&x}} are escaped for HTML
};

// Raises EMustacheError for unbalanced tags and endless partials, and passes on the errors of helpers.
std::string RenderMustache(std::string_view text, const TJson& data, const TMustacheOptions& options = {});

// Follows member names, each matched exactly or else without regard to case. Null when they lead nowhere.
const TJson* FindPath(const TJson& value, std::span<const std::string> names);

}  // namespace zorv

#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "packages/templates/mustache_syntax.h"

namespace zorv {

// Template texts by name.
using TPartials = std::map<std::string, std::string, TLessIgnoreCase>;

// Which tags are escaped for HTML: {{x}}, or instead {{{x}}} and {{&x}}, or none.
enum class TEscaping { Standard, Inverted, None };

struct TMustacheOptions {
  std::span<const TMustacheHelper> helpers;
  TPartials partials;
  TEscaping escaping = TEscaping::Standard;
};

// Raises EMustacheError for unbalanced tags and endless partials, and passes on the errors of helpers.
std::string RenderMustache(std::string_view text, const TJson& data, const TMustacheOptions& options = {});

// Follows member names, each matched exactly or else without regard to case. Null when they lead nowhere.
const TJson* FindPath(const TJson& value, std::span<const std::string> names);

}  // namespace zorv

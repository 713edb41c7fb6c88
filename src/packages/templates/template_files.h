// Templates are looked for among the user's, then the custom ones, then the product's; in each folder
// "mail.fr.html" comes before "mail.html" for a French user.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "packages/templates/mustache.h"

namespace zorv {

struct TTemplateSearch {
  std::string application;  // names the user's folder; empty for the host program
  std::string subfolder;
  bool with_default = false;  // falls back on the product's "default" of the same extension
  bool only_existing = false;
};

// The places of each name in turn, the best first.
TStrings TemplateCandidates(std::span<const std::string> names, const TTemplateSearch& search);

// The best file that exists; empty when there is none.
std::string FindFirstTemplateFile(std::span<const std::string> names, TTemplateSearch search);
std::string FindTemplateFile(const std::string& name, const TTemplateSearch& search);

// The best version of each partial that the product has, under its file name.
TPartials LoadTemplatePartials(const std::string& application);

// Renders with the product's helpers and partials.
std::string RenderMustacheWithPartials(std::string_view text, const TJson& data, TEscaping escaping,
                                       const std::string& application = {});

}  // namespace zorv

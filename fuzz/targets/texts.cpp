/*
 * Fuzzes the JSON, expression, template and ini code, both reading the input and using the result.
 */
#include <vector>

#include "base/expression/expression.h"
#include "base/json_text.h"
#include "common/ini_file.h"
#include "packages/templates/helpers.h"
#include "packages/templates/mustache.h"
#include "target.h"

namespace zorv {

ZORV_FUZZ(json) {
  JsonToText(ParseJson(input));
  JsonToIndentedText(ParseJson(input, TJsonNumbers::FixedPoint), " ");
}

ZORV_FUZZ(expression) { JsonToText(EvaluateExpression(input)); }

ZORV_FUZZ(template) {
  // Offers a template text with a character to escape, numbers, a mixed list, a nested object and
  // a null.
  static const TJson data =
      ParseJson(R"({"s": "a<b", "n": -3, "l": [1, "x", {"k": 2.5}], "o": {"k": null}})");
  std::vector<TMustacheHelper> offline;
  for (const TMustacheHelper& helper : ZorvMustacheHelpers()) {
    // Helpers named HTTP are left out, so that no template goes to the network through them.
    if (!helper.name.starts_with("HTTP")) offline.push_back(helper);
  }
  RenderMustache(input, data, {.helpers = offline, .partials = {{"p", "{{s}}"}}});
}

ZORV_FUZZ(ini) {
  THyxInifiles ini(fuzz::AsFile(input));
  ini.ReadInt64("global", "a", 0);
  ini.ReadFloat("global", "a", 0);
  ini.WriteString("global", "b", "x");
  ini.DeleteKey("global", "a");
  ini.EraseSection("other");
}

}  // namespace zorv

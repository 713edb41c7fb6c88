#include "base/format.h"
#include "base/json_text.h"
#include "config/certificate_files.h"
#include "config/json_config.h"

namespace zorv {
namespace {

// One indented line for each member, its name unquoted, without the outer braces.
std::string ListMembers(const TJsonObject& object, const std::string& indent) {
  TStrings lines;
  const std::string inner = indent + "\t";
  for (const auto& [name, value] : object) {
    const std::string text =
        value.IsObject() ? Format("{%}", ListMembers(value.Members(), inner)) : JsonToText(value);
    lines.push_back(Format("\r\n%%: %", inner, name, text));
  }
  return StrJoin(lines, ",");
}

std::string Describe(const TJson& value) {
  if (value.IsObject()) return ListMembers(value.Members(), "");
  const std::string text = value.AsText();
  return value.IsArray() ? text.substr(1, text.size() - 2) : text;
}

}  // namespace

std::string DescribeJsonConfig(std::string_view json) {
  TJson document = TryParseJson(json).value_or(TJson());
  TJsonObject* config = document.If<TJsonObject>();
  if (!config) return "ERROR: Bad json";
  for (const std::string_view list : {"certificates", "server_certificates"}) {
    const std::string name = SpellingOf(*config, list);
    config->Set(name, document[name].Members().Names());
  }
  std::string text;
  for (const auto& [name, value] : *config) text += Format("%: %\r\n", name, Describe(value));
  return text;
}

TStrings DescribeJsonConfigs(std::string_view json) {
  const TJson configs = TryParseJson(json).value_or(TJson());
  TStrings descriptions;
  for (const TJson& config : configs.Items()) descriptions.push_back(DescribeJsonConfig(config.AsText()));
  for (const auto& [name, config] : configs.Members())
    descriptions.push_back(DescribeJsonConfig(config.AsText()));
  return descriptions;
}

}  // namespace zorv

#include "crypto/canonical_json.h"

#include "base/format.h"
#include "base/json_text.h"
#include "base/unicode.h"

namespace zorv {
namespace {

std::string CanonicalText(const TJsonObject& document, TStrings names) {
  std::erase(names, "signature");
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string json = "{";
  for (const std::string& name : names) {
    if (json.size() > 1) json += ',';
    AppendJsonString(json, name);
    json += ':';
    AppendJson(json, document[name]);
  }
  return EscapeNonAscii(json += '}');
}

}  // namespace

// In JSON text only strings can hold what is not ASCII, so the whole text can be escaped at once.
std::string EscapeNonAscii(std::string_view json) {
  const auto is_ascii = [](unsigned char c) { return c < 0x80; };
  std::string text;
  for (auto plain = json.begin(); plain != json.end();) {
    const auto foreign = std::find_if_not(plain, json.end(), is_ascii);
    text += std::string_view(plain, foreign);
    plain = std::find_if(foreign, json.end(), is_ascii);
    for (const char16_t unit : Utf8ToUtf16({foreign, plain})) text += Sprintf("\\u%04x", unsigned{unit});
  }
  return text;
}

TStrings SignedAttributeNames(const TJsonObject& document) {
  const TJson& list = document["signed_attributes"];
  TStrings names;
  if (list.IsArray()) {
    for (const TJson& item : list.Items()) names.push_back(item.AsText());
  } else {
    const std::string joined = list.AsText();
    for (const std::string_view name : Split(joined, ",")) names.emplace_back(name);
  }
  return names;
}

std::string SignedAttributesText(const TJsonObject& document, const TStrings& names) {
  TStrings covered = SignedAttributeNames(document);
  if (covered.empty()) covered = names.empty() ? document.Names() : names;
  return CanonicalText(document, std::move(covered));
}

std::string SerializeForSignature(std::string_view json) {
  const std::optional<TJson> value = TryParseJson(json);
  if (!value) throw EZorvException("SerializeForSignature: data is not a valid json object");
  if (!value->IsObject()) throw EZorvException("SerializeForSignature: data is not an object");
  const TJsonObject& document = value->Members();
  if (document["signed_attributes"].Items().empty()) return CanonicalText(document, document.Names());
  TStrings covered = SignedAttributeNames(document);
  std::erase_if(covered, [&](const std::string& name) { return !document.Has(name); });
  return CanonicalText(document, std::move(covered));
}

}  // namespace zorv

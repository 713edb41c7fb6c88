/*
 * Implements the template helpers that go beyond list and text work (HTTP requests, Base64,
 * digests, expressions, TOTP) and binds these and the other helpers to the names templates use. A
 * helper gets one JSON value and returns one, so several arguments arrive as an array. HTTP
 * failures and evaluation errors raised as EError become values, so that the rendering goes on.
 */
#include "packages/templates/helpers.h"

#include "base/encoding.h"
#include "base/expression/expression.h"
#include "base/format.h"
#include "crypto/digest.h"
#include "crypto/totp.h"
#include "download/http/requests.h"
#include "download/http/responses.h"

namespace zorv {
namespace helpers {
namespace {

// Built at the first request and shared by GET and POST. The rendering waits for each answer,
// hence the time-out of one second.
const THttpSettings& HttpSettings() {
  static const THttpSettings kSettings{.server_ca_bundle = "1", .timeout = std::chrono::milliseconds(1000)};
  return kSettings;
}

// The mark belongs to one object, so nested objects and those in lists are visited too. CsvCell
// reads it: a row from an HTTP answer that lacks a column gives "null" there instead of an error.
void AllowUnknownNames(TJson& value) {
  if (auto* items = value.If<TJsonArray>()) std::ranges::for_each(*items, AllowUnknownNames);
  if (auto* members = value.If<TJsonObject>()) {
    members->SetAnswersUnknownNames();
    for (const std::string& name : members->Names()) AllowUnknownNames(*members->Find(name));
  }
}

// An error page is an answer like any other; a request that fails gives null.
template <class Request>
TJson AnswerOf(Request request) {
  try {
    // Request and parsing share the try block, so an EError from reading the JSON document gives
    // null as well.
    const THttpResponse response = request();
    if (!HttpResponseIsJson(response)) return response.content;
    TJson document = HttpResponseJson(response);
    AllowUnknownNames(document);
    return document;
  } catch (const EError&) {
    return nullptr;
  }
}

TJson HttpGet(const TJson& argument) {
  if (argument.IsNull()) return nullptr;
  // The parts of an array are joined with nothing between them: ["/items/", 5] gives "/items/5".
  std::string url = argument.IsArray() ? "" : TextOf(argument);
  for (const TJson& part : argument.Items()) url += TextOf(part);
  return AnswerOf([&] { return HttpGetRequest(url, HttpSettings()); });
}

TJson HttpPost(const TJson& argument) {
  const TJsonArray& arguments = argument.Items();
  if (arguments.size() < 2) return nullptr;
  const THttpPost post{.content = TextOf(arguments[1]), .content_type = "application/json"};
  return AnswerOf([&] { return HttpPostRequest(TextOf(arguments[0]), post, HttpSettings()); });
}

TJson B64Encode(const TJson& argument) { return ToBase64(TextOf(argument)); }
// Text that cannot be decoded gives an empty string, not null.
TJson B64Decode(const TJson& argument) { return FromBase64(TextOf(argument)).value_or(""); }

template <THashKind Kind>
TJson Hash(const TJson& argument) {
  // The digest is of the text that TextOf gives, so true is hashed as "1" and null as "null".
  return HexDigest(Kind, TextOf(argument));
}

TJson Evaluate(const TJson& argument) {
  if (!argument.IsArray()) return nullptr;
  const TJsonArray& arguments = argument.Items();
  const auto variables = [&](std::string_view name) -> std::optional<TJson> {
    // The second argument is an object of variables, found without regard to case. A null variable
    // is handed over as the text "null", while an absent one is reported as unknown.
    const TJson* value = arguments.size() > 1 ? arguments[1].Members().FindIgnoreCase(name) : nullptr;
    if (!value) return std::nullopt;
    return value->IsNull() ? TJson(TextOf(*value)) : *value;
  };
  try {
    return EvaluateExpression(TextOf(arguments.empty() ? argument : arguments[0]), variables);
  } catch (const EError& error) {
    // The third argument is the result to use on failure; without it the error message itself is
    // shown.
    return arguments.size() > 2 ? arguments[2] : Format("Error evaluating: %", error.what());
  }
}

TJson CalcTotp(const TJson& argument) { return TotpCalculate(argument.AsText()); }

// Parsed expressions keep pointers to these entries, which is why the table has static storage.
// Two names may share a function and then behave alike, as HTTPGET and HTTPGETSAFE do.
constexpr TMustacheHelper kHelpers[] = {
    {"TOJSON2", ToJson2},
    {"HTTPGET", HttpGet},
    {"HTTPGETSAFE", HttpGet},
    {"HTTPPOST", HttpPost},
    {"HTTPPOSTSAFE", HttpPost},
    {"JOIN", Join},
    {"JOINVALUES", JoinValues},
    {"GET", Get},
    {"COUNT", Count},
    {"PAD", Pad},
    {"PADLEFT", PadLeft},
    {"LOCALDATETIME", LocalDateTime},
    {"LOCALDATE", LocalDate},
    {"LOCALTIME", LocalTime},
    {"FIRST", First},
    {"LAST", Last},
    {"SLICE", Slice},
    {"B64ENCODE", B64Encode},
    {"B64DECODE", B64Decode},
    {"SHA256", Hash<THashKind::Sha256>},
    {"SHA1", Hash<THashKind::Sha1>},
    {"MD5", Hash<THashKind::Md5>},
    {"CHR", Chr},
    {"CSV", Csv},
    {"ITEMS", Items},
    {"IIF", Iif},
    {"UNCAMELCASE", UnCamelCase},
    {"UNSNAKECASE", UnSnakeCase},
    {"EVALUATE", Evaluate},
    {"CALCTOTP", CalcTotp},
};

}  // namespace

std::string TextOf(const TJson& value) {
  if (const auto* flag = value.If<bool>()) return *flag ? "1" : "0";
  return value.IsNull() ? "null" : value.AsText();
}

}  // namespace helpers

std::span<const TMustacheHelper> ZorvMustacheHelpers() { return helpers::kHelpers; }

}  // namespace zorv

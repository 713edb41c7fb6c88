// The event-driven JSON reader, for those who build something other than a TJson from the text.
#pragma once

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <string>
#include <string_view>

#include "base/format.h"
#include "base/json.h"

namespace zorv {

template <class Builder>
class TJsonEvents : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TJsonEvents<Builder>> {
 public:
  explicit TJsonEvents(Builder& builder) : builder_(builder) {}

  bool Null() { return builder_.Null(), true; }
  bool Bool(bool flag) { return builder_.Boolean(flag), true; }
  bool RawNumber(const char* text, unsigned size, bool) { return builder_.Number({text, size}), true; }
  bool String(const char* text, unsigned size, bool) { return builder_.String({text, size}), true; }
  bool Key(const char* text, unsigned size, bool) { return builder_.Name({text, size}), true; }
  bool StartObject() { return Descend(); }
  bool StartArray() { return Descend(); }
  bool EndObject(unsigned count) { return --depth_, builder_.Object(count), true; }
  bool EndArray(unsigned count) { return --depth_, builder_.Array(count), true; }

 private:
  bool Descend() {
    if (++depth_ > kMaxJsonDepth) throw EJsonError("JSON is nested too deeply");
    return true;
  }

  Builder& builder_;
  int depth_ = 0;
};

// Reports the text to the builder in postfix order: Null(), Boolean(flag), Number(text), String(text) and
// Name(text) push; Array(count) and Object(count) gather that many items, or names with their values.
// The texts stay valid until ReadJson returns. Raises EJsonError for a text that is not one JSON value.
template <unsigned kSyntaxFlags = 0, class Builder>
void ReadJson(std::string_view text, Builder& builder) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string buffer(text);
  rapidjson::InsituStringStream stream(buffer.data());
  TJsonEvents<Builder> events(builder);
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::ParseResult result = rapidjson::Reader().Parse<kFlags | kSyntaxFlags>(stream, events);
  // The reader takes a zero byte for the end of the text.
  if (result && stream.Tell() < text.size()) {
    result.Set(rapidjson::kParseErrorDocumentRootNotSingular, stream.Tell());
  }
  if (result.IsError()) {
    throw EJsonError(
        Format("Invalid JSON at offset %: %", result.Offset(), rapidjson::GetParseError_En(result.Code())));
  }
}

}  // namespace zorv

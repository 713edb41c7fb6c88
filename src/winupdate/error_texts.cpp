#include "winupdate/error_texts.h"

#include "base/format.h"
#include "winupdate/agent.h"

namespace zorv {
namespace {

constexpr std::pair<uint32_t, std::string_view> kTexts[] = {
#include "winupdate/error_texts.inc"
};

}  // namespace

std::string HexCode(int32_t code) { return Sprintf("%08x", static_cast<uint32_t>(code)); }

std::string WuaErrorText(int32_t code) {
  for (const auto& [known, text] : kTexts) {
    if (known == static_cast<uint32_t>(code)) return std::string(text);
  }
  const std::string text = detail::PlatformErrorText(code);
  return text.empty() ? "Unknown error code" : text;
}

std::string AgentErrorText(int32_t code, std::string_view source) {
  return Format(R"(0x% "%" %)", HexCode(code), WuaErrorText(code), source);
}

std::string WuaExceptionText(const std::exception& error) {
  const auto* of_agent = dynamic_cast<const EAgentError*>(&error);
  return of_agent ? AgentErrorText(of_agent->code, of_agent->source) : error.what();
}

}  // namespace zorv

#include "winupdate/agent.h"

#include "base/format.h"
#include "winupdate/error_texts.h"

namespace zorv {
namespace {

TJson ScalarOf(const TAgentValue& value) {
  const TJson* scalar = std::get_if<TJson>(&value.Value());
  return scalar ? *scalar : TJson();
}

}  // namespace

EAgentError::EAgentError(int32_t result, std::string origin, const std::string& description)
    : EError(description.empty() ? AgentErrorText(result, origin) : description),
      code(result),
      source(std::move(origin)) {}

IAgentObject& TAgentValue::Object(const std::string& member) const {
  if (!IsObject()) throw EError(Format("The Windows Update Agent gave no object to ask for %", member));
  return *std::get<std::shared_ptr<IAgentObject>>(value_);
}

TAgentValue TAgentValue::Call(const std::string& name, const TAgentValues& arguments) const {
  return Object(name).Call(name, arguments);
}

void TAgentValue::Put(const std::string& name, const TAgentValue& value) const {
  Object(name).Put(name, value);
}

TJson TAgentValue::Scalar(const std::string& name) const { return ScalarOf(Call(name)); }

int32_t TAgentValue::Integer(const std::string& name) const {
  return static_cast<int32_t>(Scalar(name).AsInteger().value_or(0));
}

TDateTime TAgentValue::Date(const std::string& name) const {
  const TJson value = Scalar(name);
  return value.If<TDateTime>() ? *value.If<TDateTime>() : TDateTime();
}

TAgentValues TAgentValue::Items() const {
  TAgentValues items;
  for (int32_t i = 0, count = IsObject() ? Integer("Count") : 0; i < count; ++i)
    items.push_back(Call("Item", {i}));
  return items;
}

TStrings TAgentValue::Texts(const std::string& name) const {
  TStrings texts;
  for (const TAgentValue& item : Call(name).Items()) texts.push_back(ScalarOf(item).AsText());
  return texts;
}

}  // namespace zorv

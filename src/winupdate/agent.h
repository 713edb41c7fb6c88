// The Windows Update Agent's objects, whose members are called by name.
#pragma once

#include <functional>
#include <memory>
#include <variant>

#include "base/json.h"

namespace zorv {

// A failed call of the agent.
class EAgentError : public EError {
 public:
  EAgentError(int32_t result, std::string origin, const std::string& description);

  int32_t code;
  std::string source;
};

class IAgentObject;
class TAgentValue;
using TAgentValues = std::vector<TAgentValue>;
// The agent calls it on a thread of its own. Its errors go nowhere.
using TAgentCallback = std::function<void(const TAgentValues& arguments)>;

// A scalar, a reference to one of the agent's objects, or a callback for it. A missing object is null.
class TAgentValue {
 public:
  using TValue = std::variant<TJson, std::shared_ptr<IAgentObject>, TAgentCallback>;

  TAgentValue() = default;
  template <std::convertible_to<TJson> T>
  TAgentValue(T scalar) : value_(TJson(std::move(scalar))) {}
  TAgentValue(std::shared_ptr<IAgentObject> object) : value_(std::move(object)) {}
  TAgentValue(TAgentCallback callback) : value_(std::move(callback)) {}

  const TValue& Value() const { return value_; }
  bool IsObject() const { return std::holds_alternative<std::shared_ptr<IAgentObject>>(value_); }

  // Calls a method or reads a property.
  TAgentValue Call(const std::string& name, const TAgentValues& arguments = {}) const;
  void Put(const std::string& name, const TAgentValue& value) const;

  TJson Scalar(const std::string& name) const;
  std::string Text(const std::string& name) const { return Scalar(name).AsText(); }
  bool Flag(const std::string& name) const { return Scalar(name).AsBoolean().value_or(false); }
  int32_t Integer(const std::string& name) const;
  TDateTime Date(const std::string& name) const;

  // A collection's items; a missing collection has none.
  TAgentValues Items() const;
  TStrings Texts(const std::string& name) const;

 private:
  IAgentObject& Object(const std::string& member) const;

  TValue value_;
};

class IAgentObject {
 public:
  virtual ~IAgentObject() = default;
  virtual TAgentValue Call(const std::string& name, const TAgentValues& arguments) = 0;
  virtual void Put(const std::string& name, const TAgentValue& value) = 0;
};

// The agent's operation result codes.
enum TResultCode {
  orcNotStarted,
  orcInProgress,
  orcSucceeded,
  orcSucceededWithErrors,
  orcFailed,
  orcAborted
};

}  // namespace zorv

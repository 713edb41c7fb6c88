#pragma once

#include "platform/host.h"

namespace zorv {

// Sets or removes an environment variable for its own lifetime.
class TScopedVariable {
 public:
  TScopedVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), before_(GetEnvironment(name_)) {
    SetEnvironment(name_, value);
  }
  TScopedVariable(const TScopedVariable&) = delete;
  TScopedVariable& operator=(const TScopedVariable&) = delete;
  ~TScopedVariable() { SetEnvironment(name_, before_); }

 private:
  std::string name_;
  std::optional<std::string> before_;
};

}  // namespace zorv

#pragma once

#include <memory>
#include <string>

namespace zorv {

// In Windows' numbers.
enum class TPowerRequestType { Display, System, AwayMode, Execution };

// Keeps the display on, or the machine awake, for as long as it lives. Not available on Linux.
class TPowerManage {
 public:
  TPowerManage(const std::string& reason, TPowerRequestType type);
  ~TPowerManage();

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};

}  // namespace zorv

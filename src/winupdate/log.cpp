#include "winupdate/log.h"

#include "base/owners.h"
#include "common/log_setup.h"

namespace zorv {

TLogFamily& ZorvwuaLog() {
  static TImmortal<TLogFamily> family("TZorvwuaLog");
  static std::once_flag configured;
  std::call_once(configured, [] { SetLogFamilyLevel(*family, "warning", "zorvwua"); });
  return *family;
}

void SetZorvwuaLogLevel(std::string_view level) { SetLogFamilyLevel(ZorvwuaLog(), level, "zorvwua"); }

}  // namespace zorv

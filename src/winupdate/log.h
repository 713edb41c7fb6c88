#pragma once

#include "common/log.h"

namespace zorv {

TLogFamily& ZorvwuaLog();
void SetZorvwuaLogLevel(std::string_view level);

}  // namespace zorv

#pragma once

#include <string>

#include "base/json.h"

namespace zorv {

// "4 x Intel(R) Core(TM) i5-7300U CPU @ 2.60GHz [3MB]"
std::string CpuInfosText();

// Each call also takes one sample of the process's use of processors and memory, since the call before.
TJsonObject SystemInfosSummary();

}  // namespace zorv

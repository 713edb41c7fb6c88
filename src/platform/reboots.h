#pragma once

#include <chrono>
#include <cstdint>

#include "base/text.h"

namespace zorv {

// Counts the time that the machine has slept.
std::chrono::seconds SystemUptime();

// Unix milliseconds, fixed when the library loads.
int64_t GetBootTimeUtcMs();
// Whether an earlier answer of GetBootTimeUtcMs is more than five seconds away from this process's.
bool HasRebootedSince(int64_t boot_time);

// The name of each sign that a restart is due, so that one may come twice.
TStrings GetPendingRebootReasons(bool with_file_renames);

}  // namespace zorv

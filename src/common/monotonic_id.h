// Identifiers that grow with time: Unix seconds in bits 31-62, the application in 15-30, a counter in 0-14.
#pragma once

#include <cstdint>

namespace zorv {

inline constexpr uint16_t kDefaultApplicationId = 100;

struct TMonotonicStats {
  uint64_t computed_count = 0;
  uint32_t collisions = 0;  // how often a second's counter ran out, so that the next second was borrowed
  int64_t last_unix_time = 0;
};

// Strictly increasing for each application, on any thread.
uint64_t MakeMonotonicId(uint16_t application = kDefaultApplicationId);

TMonotonicStats GetMonotonicStats(uint16_t application = kDefaultApplicationId);

}  // namespace zorv

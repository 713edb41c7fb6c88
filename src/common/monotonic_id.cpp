#include "common/monotonic_id.h"

#include <map>
#include <mutex>

#include "base/date_time.h"

namespace zorv {
namespace {

constexpr uint16_t kLastCounter = 32767;

struct TGenerator : TMonotonicStats {
  uint16_t counter = 0;
};

std::mutex generators_mutex;
std::map<uint16_t, TGenerator> generators;

}  // namespace

uint64_t MakeMonotonicId(uint16_t application) {
  const std::lock_guard lock(generators_mutex);
  TGenerator& generator = generators[application];
  if (const int64_t now = NowUtc().UnixSeconds(); generator.last_unix_time < now) {
    generator.last_unix_time = now;
    generator.counter = 0;
  }
  if (generator.counter++ == kLastCounter) {
    ++generator.last_unix_time;
    ++generator.collisions;
    generator.counter = 0;
  }
  ++generator.computed_count;
  return static_cast<uint64_t>(generator.last_unix_time) << 31 | uint64_t{application} << 15 |
         generator.counter;
}

TMonotonicStats GetMonotonicStats(uint16_t application) {
  const std::lock_guard lock(generators_mutex);
  return generators[application];
}

}  // namespace zorv

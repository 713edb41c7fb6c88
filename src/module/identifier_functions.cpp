#include "common/monotonic_id.h"
#include "crypto/random.h"
#include "module/functions.h"

namespace zorv::py {

PyRef RandomPassword(const TArguments& call) {
  int length = 64;
  call.Parse("|i:random_password(plen: int=64) -> str", {"plen"}, length);
  return StringToPy(TSecret(zorv::RandomPassword(std::max(length, 0))).Reveal());
}

PyRef RandomIdent(const TArguments& call) {
  int length = 64;
  call.Parse("|i:random_ident(plen: int=64) -> str", {"plen"}, length);
  return StringToPy(RandomIdentifier(std::max(length, 0)));
}

PyRef MakeMonotonicId(const TArguments& call) {
  int application = kDefaultApplicationId;
  call.Parse("|i:make_monotonic_id(appid: int=100) -> int", {"appid"}, application);
  // The identifier has 16 bits for the application: a wider number would be another application's.
  if (application < 0 || application > UINT16_MAX) throw EValueError("appid must lie between 0 and 65535");
  return ToPy(zorv::MakeMonotonicId(static_cast<uint16_t>(application)));
}

PyRef GetMonotonicStats(const TArguments&) {
  const TMonotonicStats stats = zorv::GetMonotonicStats();
  return MakeDict({{"Identifier", kDefaultApplicationId},
                   {"ComputedCount", stats.computed_count},
                   {"Collisions", stats.collisions},
                   {"LastUnixCreateTime", stats.last_unix_time}});
}

}  // namespace zorv::py

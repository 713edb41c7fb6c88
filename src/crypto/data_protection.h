// Secrets at rest: in files, bound to the current user, and in memory, bound to the process.
#pragma once

#include <string>
#include <string_view>

#include "base/secret.h"

namespace zorv {

// Bytes that only this user can read back, and only with the same application secret. They differ at each
// call, so compare the clear texts. Windows does it; on Linux it is AES-GCM under a key file of the user's.
std::string ProtectForCurrentUser(std::string_view clear, std::string_view application_secret);
// Raises for data that was changed, or made by another user or with another application secret.
TSecret UnprotectForCurrentUser(std::string_view data, std::string_view application_secret);

// A secret that stays in memory for long. It is held encrypted under a random key of this process, which is
// wiped at unload.
class TProtectedSecret {
 public:
  TProtectedSecret() = default;
  explicit TProtectedSecret(const TSecret& secret);

  TSecret Reveal() const;
  bool Empty() const { return sealed_.empty(); }

 private:
  std::string sealed_;
};

}  // namespace zorv

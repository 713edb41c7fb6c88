// The effective user's entry in the user database.
#pragma once

#include <optional>
#include <string>

namespace zorv {

struct TUserEntry {
  std::string name;
  std::string home;
};

// None when the database has no entry for that user.
std::optional<TUserEntry> EffectiveUserEntry();

}  // namespace zorv

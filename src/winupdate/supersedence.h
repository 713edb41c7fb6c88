#pragma once

#include <functional>

#include "base/json.h"

namespace zorv {

// A found update's two documents.
struct TScannedUpdate {
  TJsonObject record;
  TJsonObject status;
};

// Gives "SUPERSEDED" to what a pending or installed update supersedes, through 16 levels. `on_too_deep`
// gets the key of an update whose chain goes on below them.
void MarkSuperseded(std::span<TScannedUpdate> updates,
                    const std::function<void(const std::string& key)>& on_too_deep);

}  // namespace zorv

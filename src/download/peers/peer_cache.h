#pragma once

#include "download/download_process.h"

namespace zorv {

// Starts an agent of the LAN peer cache on its network interface. Raises when it cannot, as without a secret.
TRunningPeerCache CreatePeerCache(const TPeerCacheSetup& setup);

}  // namespace zorv

// The one download process of the module.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "download/download_process.h"

namespace zorv {

// Each function here takes this re-entrant lock; hold it to make one step of several. Python functions take
// it with the interpreter lock held, so never download or call Python under it.
[[nodiscard]] std::unique_lock<std::recursive_mutex> LockDownloadProcess();

// None before PeerCacheInit. A download keeps its process alive, whatever happens here meanwhile.
std::shared_ptr<TMGetProcess> DownloadProcess();

// Replaces the process. Its peer cache starts with the first download.
void PeerCacheInit(std::string host_uuid, TPeerCacheSetup setup);
// The same, and tries to start the peer cache now. True also when that has to be tried again later.
bool PeerCacheStart(std::string host_uuid, TPeerCacheSetup setup);
// False when there was no process.
bool PeerCacheFree();

}  // namespace zorv

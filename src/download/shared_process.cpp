#include "download/shared_process.h"

#include "base/owners.h"
#include "common/base_dir.h"
#include "common/log_setup.h"
#include "common/settings.h"
#include "download/peers/peer_cache.h"

namespace zorv {
namespace {

struct TSlot {
  std::recursive_mutex mutex;
  std::shared_ptr<TMGetProcess> process;
};

TSlot& Slot() {
  static TImmortal<TSlot> slot;
  return *slot;
}

}  // namespace

std::unique_lock<std::recursive_mutex> LockDownloadProcess() { return std::unique_lock(Slot().mutex); }

std::shared_ptr<TMGetProcess> DownloadProcess() {
  const auto lock = LockDownloadProcess();
  return Slot().process;
}

void PeerCacheInit(std::string host_uuid, TPeerCacheSetup setup) {
  const auto lock = LockDownloadProcess();
  PeerCacheFree();
  const std::string level = GetCommandLineOption("loglevel_peercache", "", ZorvSettings().loglevel_peercache);
  SetLogFamilyLevel(PeercacheLog(), level, "peercache");
  setup.settings.uuid = std::move(host_uuid);
  Slot().process = std::make_shared<TMGetProcess>(
      std::move(setup),
      TMGetProcessOptions{
          .create_peer_cache = CreatePeerCache, .use_peer_cache = true, .track_network = true});
}

bool PeerCacheStart(std::string host_uuid, TPeerCacheSetup setup) {
  const auto lock = LockDownloadProcess();
  PeerCacheInit(std::move(host_uuid), std::move(setup));
  Slot().process->StartPeerCache();
  return Slot().process->UsesPeerCache();
}

bool PeerCacheFree() {
  const auto lock = LockDownloadProcess();
  // A download may keep the process alive, but not the old secret in use or the port from its successor.
  if (Slot().process) Slot().process->RetirePeerCache();
  return std::exchange(Slot().process, nullptr) != nullptr;
}

}  // namespace zorv

#include "common/settings.h"
#include "download/shared_process.h"
#include "module/functions.h"

namespace zorv::py {

PyRef PeercacheInit(const TArguments& call) {
  std::string host_uuid, file_name;
  std::optional<std::string> secret, interface_name;
  call.Parse("ss|ss:peercache_init", {"host_uuid", "inifilename", "secret", "interface_name"}, host_uuid,
             file_name, secret, interface_name);
  TZorvSettings settings;
  settings.LoadFromIniFile(file_name);
  if (secret) settings.peercache_secret = TSecret(std::move(*secret));
  if (interface_name) settings.peercache_settings.interface_name = *interface_name;
  PeerCacheInit(host_uuid, {.settings = settings.peercache_settings, .secret = settings.peercache_secret});
  return BooleanToPy(true);
}

PyRef PeercacheStatus(const TArguments&) {
  const std::shared_ptr<TMGetProcess> process = DownloadProcess();
  if (!process) return None();
  const TRunningPeerCache peer_cache = process->PeerCache();
  return MakeDict({{"running", peer_cache.source != nullptr},
                   {"settings", process->Setup().settings.AsJson()},
                   {"interface", peer_cache.ip_port}});
}

PyRef PeercacheFree(const TArguments&) { return BooleanToPy(PeerCacheFree()); }

}  // namespace zorv::py

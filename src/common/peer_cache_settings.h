#pragma once

#include <cstdint>
#include <string>

#include "base/enum_set.h"
#include "base/json.h"
#include "platform/adapters.h"

namespace zorv {

// Settings files hold sets of these as numbers, so the order is fixed.
enum THttpPeerCacheOption {
  pcoCacheTempSubFolders,
  pcoCacheTempNoCheckSize,
  pcoUseFirstResponse,
  pcoTryLastPeer,
  pcoTryAllPeers,
  pcoBroadcastNotAlone,
  pcoNoServer,
  pcoNoBanIP,
  pcoSelfSignedHttps,
  pcoVerboseLog,
  pcoHttpDirect,
  pcoHttpDirectNoBroadcast,
  pcoHttpDirectTryLastPeer,
  pcoHttpReprDigest,
};

using THttpPeerCacheOptions = TEnumSet<THttpPeerCacheOption>;

struct THttpPeerCacheSettings {
  // Sets are written as numbers.
  TJson AsJson() const;
  // Takes the members that the object has; a set may also be an array of names. False, changing nothing, when
  // it is no object or a member does not fit.
  bool LoadFromJson(const TJson& object);

  bool operator==(const THttpPeerCacheSettings&) const = default;

  uint32_t port = 8099;  // UDP and TCP
  THttpPeerCacheOptions options;
  std::string interface_name;  // empty: choose one
  TMacAddressFilter interface_filter;
  int32_t limit_mb_per_sec = 10;  // negative: leave the stream's throttle alone
  int32_t limit_client_count = 32;
  int32_t reject_instable_peers_min = 4;  // 0: ban nobody
  int32_t broadcast_timeout_ms = 10;
  int32_t broadcast_max_responses = 24;
  int32_t broadcast_direct_min_bytes = 65536;
  int32_t try_all_peers_count = 10;
  int32_t http_timeout_ms = 500;
  std::string cache_temp_path = "*";  // "*": the system's temporary folder
  int32_t cache_temp_min_bytes = 2048;
  int32_t cache_temp_max_mb = 1000;
  int32_t cache_temp_max_min = 60;    // below 1: files never expire
  std::string cache_perm_path = "*";  // "*": in the common application data
  int32_t cache_perm_min_bytes = 2048;
  std::string uuid;  // empty: the machine's own
};

}  // namespace zorv

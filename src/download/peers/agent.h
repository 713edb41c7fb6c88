#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "common/log.h"
#include "download/download_process.h"
#include "download/peers/peer_crypt.h"
#include "net/ban_list.h"

namespace zorv {

// The one that the settings name, or else the first local one that can broadcast. Raises when there is none.
TMacAddress GuessInterface(const THttpPeerCacheSettings& settings);

// What all sides of a peer cache share: its settings, its place on the network, its keys and its log.
class TPeerAgent {
 public:
  TPeerAgent(const TPeerCacheSetup& setup, TLogFamily& family);

  bool Has(THttpPeerCacheOption option) const { return settings.options.Has(option); }
  uint16_t Port() const { return static_cast<uint16_t>(settings.port); }
  uint32_t Ip4() const { return identity.adapter.addresses.front().ip; }
  std::string IpPort() const { return Format("%:%", ip, settings.port); }

  // Looks at most once a second.
  bool NetworkInterfaceChanged();
  // True for a good message; a bad one is logged.
  bool CheckDecode(const TDecodedMessage& decoded, std::string_view context) const;

  template <class... Arguments>
  void Verbose(std::string_view format, const Arguments&... arguments) const {
    if (Has(pcoVerboseLog)) log.Log(sllTrace, format, arguments...);
  }

  const THttpPeerCacheSettings settings;
  TLogFamily& log;
  const TPeerIdentity identity;
  const std::string ip;
  THttpPeerCrypt crypt;
  TBanList instable;

 private:
  std::atomic<int64_t> last_interface_check_ = -1;
};

// Whole seconds of the monotonic clock.
int64_t MonotonicSecond();

}  // namespace zorv

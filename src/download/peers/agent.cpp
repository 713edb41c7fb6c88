#include "download/peers/agent.h"

#include "base/json_text.h"
#include "platform/machine.h"

namespace zorv {
namespace {

TPeerUuid MachineUuid() {
  const std::optional<TPeerUuid> uuid = TPeerUuid::Parse(MachineIdentity());
  if (uuid && !uuid->IsZero()) return *uuid;
  return {Digest(THashKind::Sha256, ReadSystemIdentity().host).substr(0, 16)};
}

TPeerIdentity IdentityOf(const THttpPeerCacheSettings& settings) {
  const std::optional<TPeerUuid> uuid =
      settings.uuid.empty() ? MachineUuid() : TPeerUuid::Parse(settings.uuid);
  if (!uuid) throw EHttpPeerCache(Format("Invalid THttpPeerCache.Create(uuid=%)", settings.uuid));
  if (settings.port == 0 || !std::in_range<uint16_t>(settings.port)) {
    throw EHttpPeerCache(Format("Invalid THttpPeerCache.Create(port=%)", settings.port));
  }
  try {
    return {*uuid, GuessInterface(settings)};
  } catch (const EHttpPeerCache& error) {
    throw EHttpPeerCache(Format("THttpPeerCache.Create: %", error.what()));
  }
}

}  // namespace

TMacAddress GuessInterface(const THttpPeerCacheSettings& settings) {
  if (const std::string& name = settings.interface_name; !name.empty()) {
    const std::optional<TMacAddress> adapter = MacAddressOfInterface(name);
    if (adapter && !adapter->addresses.empty()) return *adapter;
    throw EHttpPeerCache(Format("impossible to find the [%] network interface", name));
  }
  for (const TMacAddress& adapter : GetMacAddresses()) {
    if (PassesFilter(adapter, {mafUpOnly, mafLocalOnly, mafRequireBroadcast})) return adapter;
  }
  throw EHttpPeerCache("impossible to find a local network interface");
}

TPeerAgent::TPeerAgent(const TPeerCacheSetup& setup, TLogFamily& family)
    : settings(setup.settings),
      log(family),
      identity(IdentityOf(settings)),
      ip(identity.adapter.Ip()),
      crypt(setup.secret, identity),
      instable(settings.reject_instable_peers_min, ip) {
  log.Log(sllTrace, "Create: Uuid=% SecretFingerPrint=%, Seq=#%", identity.uuid.Text(),
          crypt.SecretFingerprint(), Sprintf("%x", crypt.FirstSeq()));
  log.Log(sllTrace, "Create: with %", JsonToText(settings.AsJson()));
  log.Log(sllDebug, "Create: network=\"%\" as % (broadcast=%) %", identity.adapter.name, IpPort(),
          identity.adapter.Broadcast(), identity.adapter.address);
}

bool TPeerAgent::NetworkInterfaceChanged() {
  const int64_t second = MonotonicSecond();
  if (last_interface_check_.exchange(second) == second) return false;
  FlushNetAddressCaches();
  const auto describe = [](const TMacAddress& adapter) {
    return Format("% % % %", adapter.name, adapter.Ip(), adapter.Broadcast(), adapter.Netmask());
  };
  std::string current, problem;
  try {
    current = describe(GuessInterface(settings));
  } catch (const EHttpPeerCache& error) {
    problem = error.what();
  }
  const bool changed = problem.empty() && current != describe(identity.adapter);
  log.Log(sllTrace, "NetworkInterfaceChanged=% [%] %", changed ? "true" : "false", current, problem);
  return changed;
}

bool TPeerAgent::CheckDecode(const TDecodedMessage& decoded, std::string_view context) const {
  if (decoded.result == mdOk) return true;
  log.Log(sllTrace, "%: decode=% %", context, DecodeResultName(decoded.result),
          decoded.result >= mdSeq ? TPeerCacheMessageToText(decoded.message) : "");
  return false;
}

int64_t MonotonicSecond() {
  return std::chrono::floor<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace zorv

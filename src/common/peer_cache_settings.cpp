#include "common/peer_cache_settings.h"

#include <span>

namespace zorv {
namespace {

constexpr std::string_view kOptionNames[] = {
    "pcoCacheTempSubFolders",   "pcoCacheTempNoCheckSize", "pcoUseFirstResponse", "pcoTryLastPeer",
    "pcoTryAllPeers",           "pcoBroadcastNotAlone",    "pcoNoServer",         "pcoNoBanIP",
    "pcoSelfSignedHttps",       "pcoVerboseLog",           "pcoHttpDirect",       "pcoHttpDirectNoBroadcast",
    "pcoHttpDirectTryLastPeer", "pcoHttpReprDigest"};

constexpr std::string_view kFilterNames[] = {"mafUpOnly",           "mafEthernetOnly",  "mafLocalOnly",
                                             "mafRequireBroadcast", "mafIgnoreGateway", "mafIgnoreKind",
                                             "mafIgnoreSpeed"};

template <class Settings, class Visit>
void ForEachSetting(Settings& settings, Visit visit) {
  visit("Port", settings.port);
  visit("Options", settings.options);
  visit("InterfaceName", settings.interface_name);
  visit("InterfaceFilter", settings.interface_filter);
  visit("LimitMBPerSec", settings.limit_mb_per_sec);
  visit("LimitClientCount", settings.limit_client_count);
  visit("RejectInstablePeersMin", settings.reject_instable_peers_min);
  visit("BroadcastTimeoutMS", settings.broadcast_timeout_ms);
  visit("BroadcastMaxResponses", settings.broadcast_max_responses);
  visit("BroadCastDirectMinBytes", settings.broadcast_direct_min_bytes);
  visit("TryAllPeersCount", settings.try_all_peers_count);
  visit("HttpTimeoutMS", settings.http_timeout_ms);
  visit("CacheTempPath", settings.cache_temp_path);
  visit("CacheTempMinBytes", settings.cache_temp_min_bytes);
  visit("CacheTempMaxMB", settings.cache_temp_max_mb);
  visit("CacheTempMaxMin", settings.cache_temp_max_min);
  visit("CachePermPath", settings.cache_perm_path);
  visit("CachePermMinBytes", settings.cache_perm_min_bytes);
  visit("Uuid", settings.uuid);
}

bool Load(const TJson& value, std::string& text) {
  text = value.AsText();
  return value.IsString() || value.IsNull();
}

template <std::integral T>
bool Load(const TJson& value, T& number) {
  const std::optional<int64_t> read = value.AsInteger();
  number = static_cast<T>(read.value_or(0));
  return read && std::in_range<T>(*read);
}

template <class Enum>
bool LoadSet(const TJson& value, std::span<const std::string_view> names, TEnumSet<Enum>& set) {
  uint32_t bits = 0;
  if (!value.IsArray() && (!Load(value, bits) || bits >> names.size() != 0)) return false;
  for (const TJson& item : value.Items()) {
    const auto found =
        std::ranges::find_if(names, [&](std::string_view name) { return SameText(name, item.AsText()); });
    if (found == names.end()) return false;
    bits |= 1 << (found - names.begin());
  }
  set = TEnumSet<Enum>::FromBits(bits);
  return true;
}

bool Load(const TJson& value, THttpPeerCacheOptions& set) { return LoadSet(value, kOptionNames, set); }
bool Load(const TJson& value, TMacAddressFilter& set) { return LoadSet(value, kFilterNames, set); }

}  // namespace

TJson THttpPeerCacheSettings::AsJson() const {
  TJsonObject object;
  ForEachSetting(*this, [&](std::string_view name, const auto& field) {
    if constexpr (requires { field.Bits(); }) {
      object.Set(name, field.Bits());
    } else {
      object.Set(name, field);
    }
  });
  return object;
}

bool THttpPeerCacheSettings::LoadFromJson(const TJson& object) {
  THttpPeerCacheSettings loaded = *this;
  bool fits = object.IsObject();
  ForEachSetting(loaded, [&](std::string_view name, auto& field) {
    if (const TJson* value = object.Members().FindIgnoreCase(name)) fits = fits && Load(*value, field);
  });
  if (fits) *this = std::move(loaded);
  return fits;
}

}  // namespace zorv

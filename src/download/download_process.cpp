/*
 * Downloads files through a reusable HTTP client, with an optional peer cache as a second source.
 * Execute splits an expected digest from the URL, builds the request, starts the cache if needed,
 * and borrows the idle client or makes one, which goes back afterwards if still connected. mutex_
 * guards the idle client, the cache, its setup and the retired flag, while the transfer itself
 * runs outside the lock.
 */
#include "download/download_process.h"

#include "base/encoding.h"
#include "base/owners.h"
#include "download/digests.h"

namespace zorv {

TSecret TPeerCacheSetup::PlainSecret() const {
  // The hexadecimal form counts only while `secret` is empty, and one that does not decode gives
  // an empty secret.
  return secret.Empty() ? TSecret(FromHex(secret_hexa.Reveal()).value_or("")) : secret;
}

TDigestAndUrl SplitDigestFromUrl(std::string_view text) {
  const auto [digest, url] = SplitOnce(text, "@");
  if (digest != text && HashAlgoFromHexLength(digest) && FromHex(digest)) return {digest, url};
  return {.url = text};
}

TMGetProcess::TMGetProcess(TPeerCacheSetup setup, TMGetProcessOptions options)
    : options_(std::move(options)), setup_(std::move(setup)) {}

void TMGetProcess::Execute(std::string_view url, const TMGetDownload& download, TWGetOutcome& outcome) {
  const TDigestAndUrl target = SplitDigestFromUrl(url);
  const TLogScope scope(*options_.log, "Execute %", MaskUrlPassword(target.url));
  outcome = {};
  // A digest in the URL takes precedence over hash_value.
  TWGetRequest request = EngineRequest(download, target.digest.empty() ? download.hash_value : target.digest);
  request.alternate = StartPeerCache().source;
  const std::optional<TUri> server = TUri::Parse(target.url);
  // The outcome was cleared above, so a URL that does not parse leaves it blank and raises
  // nothing.
  if (!server) return;

  std::optional<THttpProgressNotificationProxy> console;
  if (request.hasher && !request.on_progress && !download.silent) {
    console.emplace("Downloading", DefaultProgressNotification());
    request.on_progress = [&](const TStreamProgress& progress) { console->OnProgress(progress); };
  }
  std::unique_ptr<THttpClientSocket> client = TakeClient();
  client->Reset(*server, download.client_options);
  // Declared after the client, so it runs while the client still exists, also when Open or WGet
  // raises.
  const TScopeExit finish([&] { KeepClient(std::move(client)); });
  client->Open();
  WGet(*client, server->address, download.dest_file, request, outcome);
  options_.log->Log(sllTrace, "Execute: WGet=% [%]", outcome.path, WGetStepsToText(outcome.steps, true));
}

TWGetRequest TMGetProcess::EngineRequest(const TMGetDownload& download, std::string_view digest) const {
  digest = Trim(digest);
  std::optional<THashKind> hasher =
      download.hash_algo ? download.hash_algo : HasherForDigest(digest, THashKind::Sha512);
  // With the peer cache on, a download is hashed even if nobody asked. As the digest is then
  // empty, hash_from_server is set as well.
  if (!hasher && options_.use_peer_cache) hasher = THashKind::Sha256;
  if (!download.cache_folder.empty()) EnsureFolder(download.cache_folder);
  return {.on_progress = download.on_progress,
          .on_step = download.on_step,
          .alternate_options = download.peer_request,
          .keep_alive = std::chrono::seconds(30),
          .resume = !download.no_resume,
          .hash_from_server = hasher && digest.empty(),
          .hasher = hasher,
          .hash = std::string(digest),
          .hash_cache_dir = download.cache_folder,
          .header = download.custom_http_header,
          .limit_bandwidth = int64_t{download.limit_bandwidth_mb} * (1 << 20),
          .timeout = download.whole_request_timeout,
          .log = options_.log,
          .log_steps = download.trace_steps};
}

std::unique_ptr<THttpClientSocket> TMGetProcess::TakeClient() {
  const std::lock_guard lock(mutex_);
  // Moving the pointer out leaves idle_client_ null, so a second download at the same time gets a
  // client of its own.
  return idle_client_ ? std::move(idle_client_) : std::make_unique<THttpClientSocket>();
}

// The client itself closes a connection whose answer was not read to its end, or that does not fit the next.
void TMGetProcess::KeepClient(std::unique_ptr<THttpClientSocket> client) {
  if (!client->IsConnected()) return;
  client->Reset({}, {});
  const std::lock_guard lock(mutex_);
  // The client that was idle before ends up in the parameter, which is destroyed after the lock is
  // released.
  idle_client_.swap(client);
}

TRunningPeerCache TMGetProcess::StartPeerCache() {
  if (!options_.use_peer_cache || !options_.create_peer_cache) return {};
  TLogFamily& log = *options_.log;
  const std::lock_guard lock(mutex_);
  if (peer_cache_.source && options_.track_network && peer_cache_.source->NetworkInterfaceChanged()) {
    const TLogScope scope(log, "StartPeerCache: NetworkInterfaceChanged");
    DropPeerCache();
  }
  // After RetirePeerCache this returns an empty cache instead of starting another.
  if (peer_cache_.source || retired_) return peer_cache_;
  FlushNetAddressCaches();
  const TLogScope scope(log, "StartPeerCache: THttpPeerCache.Create");
  // A cache that fails to start does not fail the download. peer_cache_ stays without a source, so
  // the next call tries again.
  try {
    setup_.secret = setup_.PlainSecret();
    peer_cache_ = options_.create_peer_cache(setup_);
  } catch (const std::exception& error) {
    log.Log(sllDebug, "StartPeerCache raised % (%): will retry next time", ErrorClassName(error),
            error.what());
  }
  return peer_cache_;
}

void TMGetProcess::RetirePeerCache() {
  const std::lock_guard lock(mutex_);
  // Set under the same lock as the drop, so no download can start a new cache in between.
  retired_ = true;
  DropPeerCache();
}

// The caller must hold mutex_.
void TMGetProcess::DropPeerCache() {
  if (peer_cache_.stop) peer_cache_.stop();
  peer_cache_ = {};
}

TRunningPeerCache TMGetProcess::PeerCache() const {
  const std::lock_guard lock(mutex_);
  return peer_cache_;
}

TPeerCacheSetup TMGetProcess::Setup() const {
  const std::lock_guard lock(mutex_);
  return setup_;
}

void TMGetProcess::SetPeerSecretHexa(TSecret secret) {
  const std::lock_guard lock(mutex_);
  // PlainSecret prefers `secret`, which StartPeerCache has filled from the former hexadecimal
  // text, so the new text would be ignored if this stayed. It takes effect when the next cache is
  // created.
  setup_.secret = {};
  setup_.secret_hexa = std::move(secret);
}

}  // namespace zorv

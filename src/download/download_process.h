#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/peer_cache_settings.h"
#include "download/wget.h"

namespace zorv {

// May change how a direct request asks the remote server. Any status but 200 refuses the request.
using TOnDirectOptions = std::function<int(const TUri& remote, THttpHeaders&, THttpClientOptions&)>;

// What a peer cache is made from.
struct TPeerCacheSetup {
  TSecret PlainSecret() const;

  THttpPeerCacheSettings settings;
  TSecret secret;
  TSecret secret_hexa;  // counts when there is no plain one
  TNetTlsContext server_tls;
  TNetTlsContext client_tls;
  TOnDirectOptions on_direct_options;
};

struct TRunningPeerCache {
  std::shared_ptr<IWGetAlternate> source;  // none when it does not run
  std::string ip_port;
  std::function<void()> stop;  // ends its threads and frees its port; downloads that hold it go on
};

// Raises when the peer cache cannot start. The setup that it gets has its secret in plain form.
using TPeerCacheFactory = std::function<TRunningPeerCache(const TPeerCacheSetup&)>;

struct TMGetProcessOptions {
  TPeerCacheFactory create_peer_cache;  // without one, all comes from the server
  bool use_peer_cache = false;          // also makes downloads ask the server for a missing digest
  bool track_network = false;           // replaces a peer cache whose network interface has changed
  TLogFamily* log = &PeercacheLog();
};

// The settings of one download.
struct TMGetDownload {
  std::string dest_file;
  std::optional<THashKind> hash_algo;  // none: by the digest's length
  std::string hash_value;
  THttpClientOptions client_options;
  THttpHeaders custom_http_header;
  TWGetAlternateOptions peer_request;
  int limit_bandwidth_mb = 0;
  std::chrono::seconds whole_request_timeout{0};
  std::string cache_folder;  // for the engine's copies; created when missing
  bool no_resume = false;
  bool silent = false;  // otherwise a download with a digest but no callback shows on the console
  bool trace_steps = false;
  TOnStreamProgress on_progress;
  TOnWGetStep on_step;
};

struct TDigestAndUrl {
  std::string_view digest;  // empty when the text is all URL
  std::string_view url;
};

// Reads "digest@URL".
TDigestAndUrl SplitDigestFromUrl(std::string_view text);

// Downloads that share a peer cache and one idle connection. Any number of threads may run one at once, and
// none waits for another's transfer or callbacks.
class TMGetProcess {
 public:
  TMGetProcess(TPeerCacheSetup setup, TMGetProcessOptions options);

  // Gives the file's path in `outcome`, which it fills from empty; the path stays empty for a URL that does
  // not parse. "digest@URL" overrides `hash_value`.
  void Execute(std::string_view url, const TMGetDownload& download, TWGetOutcome& outcome);

  // A peer cache that cannot start is logged, and tried again the next time.
  TRunningPeerCache StartPeerCache();
  // For good: later downloads go to the server.
  void RetirePeerCache();
  TRunningPeerCache PeerCache() const;
  bool UsesPeerCache() const { return options_.use_peer_cache; }
  TPeerCacheSetup Setup() const;
  // For the next start. It replaces both forms of the old secret.
  void SetPeerSecretHexa(TSecret secret);

 private:
  TWGetRequest EngineRequest(const TMGetDownload& download, std::string_view digest) const;
  void DropPeerCache();
  std::unique_ptr<THttpClientSocket> TakeClient();
  void KeepClient(std::unique_ptr<THttpClientSocket> client);

  const TMGetProcessOptions options_;
  mutable std::mutex mutex_;
  TPeerCacheSetup setup_;
  TRunningPeerCache peer_cache_;
  bool retired_ = false;
  std::unique_ptr<THttpClientSocket> idle_client_;
};

}  // namespace zorv

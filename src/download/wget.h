// The download engine: one URL into one file, as cheaply as is safe.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/log.h"
#include "download/download_stream.h"
#include "download/wget_steps.h"
#include "net/http_client.h"

namespace zorv {

class IWGetAlternate;

// The engine reads waoNoHeadFirst and waoNoProgressiveDownloading; the others are for the alternate source.
enum TWGetAlternateOption {
  waoPermanentCache,
  waoNoHeadFirst,
  waoNoMinimalSize,
  waoTryLastPeer,
  waoTryAllPeers,
  waoBroadcastNotAlone,
  waoNoProgressiveDownloading,
};

using TWGetAlternateOptions = TEnumSet<TWGetAlternateOption>;
using TOnWGetStep = std::function<void(TWGetStep, std::string_view context)>;

// The parameters of one download, and what it leaves behind, also when it fails.
struct THttpClientSocketWGet {
  void SetStep(TWGetStep step, std::string_view context = {});
  bool HasDigest() const { return hasher && !hash.empty(); }

  TOnStreamProgress on_progress;
  std::function<TFile(const std::string& path, TOpenMode)> on_stream_create;  // opens the partial file
  TOnWGetStep on_step;
  std::shared_ptr<IWGetAlternate> alternate;  // asked only for a known digest
  TWGetAlternateOptions alternate_options;
  std::chrono::milliseconds keep_alive{0};
  bool resume = false;  // only with a digest, which alone can tell that the old start still fits
  bool hash_from_server = false;
  std::optional<THashKind> hasher;
  std::string hash;            // hexadecimal, in either case
  std::string hash_cache_dir;  // earlier downloads, by name
  THttpHeaders header;
  std::optional<TUri> location;     // where the address is known to be redirected to
  int64_t limit_bandwidth = 0;      // bytes per second
  std::chrono::seconds timeout{0};  // of the whole transfer
  TLogFamily* log = nullptr;
  bool log_steps = false;

  TWGetSteps out_steps;
  THttpResponse out_response;        // the server's last answer
  std::string out_alternate_source;  // the peer that the alternate source's bytes came from, if any
};

// What an alternate source keeps of one download, made of its bytes as they come.
class IWGetCopy {
 public:
  virtual ~IWGetCopy() = default;
  // The bytes of the stream from `position` on, on a thread of the stream's. A failure only spoils the copy.
  virtual void Take(int64_t position, std::string_view bytes) noexcept = 0;
};

// What an alternate source is busy with.
enum TWGetActivity {
  wgaServingRequest,       // its server is answering at least one request
  wgaDownloadsRegistered,  // files that are still downloading are on offer
};

using TWGetActivityFlags = TEnumSet<TWGetActivity>;

// Another source than the server: the peer cache. Several downloads may call it at once.
class IWGetAlternate {
 public:
  virtual ~IWGetAlternate() = default;

  // Writes the stream's MissingRange() to it and answers 200 or 206, or else 0. The engine restores the
  // stream after a failure; a source that tries several peers does so between them. A size of 0 is unknown.
  virtual int OnDownload(const THttpClientSocket& client, THttpClientSocketWGet& params,
                         std::string_view address, int64_t expected_size, TStreamRedirect& stream) = 0;
  // The server is about to fill this file. Answers a registration number, or 0.
  virtual int OnDownloading(THttpClientSocketWGet& params, const TFile& part_file, int64_t expected_size) = 0;
  // A copy to be given every byte of the transfer that starts, or null. A size of 0 is unknown.
  virtual std::unique_ptr<IWGetCopy> OnTransfer(const THttpClientSocketWGet& params,
                                                int64_t expected_size) = 0;
  // The partial file is complete and verified, and so is the copy of its last transfer, if that holds all of
  // it. The source may rename it itself. Its folder may be one that others write to, so its bytes are read
  // through the open file, never by its name.
  virtual void OnDownloaded(THttpClientSocketWGet& params, const TFile& part_file,
                            const std::string& final_file, int registration,
                            std::unique_ptr<IWGetCopy> copy) = 0;
  // What OnDownload delivered has proved wrong.
  virtual void OnDeliveredWrong(THttpClientSocketWGet& params) = 0;
  virtual void WithdrawRegistration(int registration) = 0;
  virtual bool NetworkInterfaceChanged() = 0;
  virtual TWGetActivityFlags ActivityFlags() = 0;
};

// Downloads an address of the client's server and gives the file's path. An empty destination stands for the
// system's temporary folder, and a folder for the address's name in it. Its own failures are EHttpSocket.
std::string WGet(THttpClientSocket& client, std::string_view address, const std::string& destination,
                 THttpClientSocketWGet& params);

}  // namespace zorv

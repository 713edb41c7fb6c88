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

// The parameters of one download, as its caller gives them.
struct TWGetRequest {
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
};

// What one download has reached. It is filled as the download goes, so that a failure leaves its steps and
// the server's last answer.
struct TWGetOutcome {
  // Adds the step, and tells it to those that the request names.
  void SetStep(const TWGetRequest& request, TWGetStep step, std::string_view context = {});

  TWGetSteps steps;
  THttpResponse response;  // the server's last answer
  std::string digest;      // hexadecimal, that the file must have: the caller's, or the server's
  std::string peer;        // that the alternate source's bytes came from, if any
  std::string path;        // the file's, once it is there
};

// What an alternate source keeps of one download, made of its bytes as they come: a taker beside the file.
// Since a failure of the copy spoils only the copy, it keeps its failures rather than raise them.
class IWGetCopy : public ISlotTaker {};

// Who puts a finished download at its name.
enum class TWGetPublisher {
  Source,  // the alternate source has renamed the partial file itself
  Engine,  // the partial file is left for the engine to rename
};

// What an alternate source is busy with.
enum TWGetActivity {
  wgaServingRequest,       // its server is answering at least one request
  wgaDownloadsRegistered,  // files that are still downloading are on offer
};

using TWGetActivityFlags = TEnumSet<TWGetActivity>;

// Another source than the server: the peer cache. Several downloads may call it at once. The outcome that it
// is given holds the digest to ask for.
class IWGetAlternate {
 public:
  virtual ~IWGetAlternate() = default;

  // Writes the stream's MissingRange() to it and answers 200 or 206, or else 0. The engine restores the
  // stream after a failure; a source that tries several peers does so between them. A size of 0 is unknown.
  virtual int OnDownload(const THttpClientSocket& client, const TWGetRequest& request, TWGetOutcome& outcome,
                         std::string_view address, int64_t expected_size, TStreamRedirect& stream) = 0;
  // The server is about to fill this file. Answers a registration number, or 0.
  virtual int OnDownloading(const TWGetRequest& request, const TWGetOutcome& outcome, const TFile& part_file,
                            int64_t expected_size) = 0;
  // A copy to be given every byte of the transfer that starts, or null. A size of 0 is unknown.
  virtual std::unique_ptr<IWGetCopy> OnTransfer(const TWGetRequest& request, const TWGetOutcome& outcome,
                                                int64_t expected_size) = 0;
  // The partial file is complete and verified, and so is the copy of its last transfer, if that holds all of
  // it. The source may rename it itself, and says whether it did. Its folder may be one that others write to,
  // so its bytes are read through the open file, never by its name.
  virtual TWGetPublisher OnDownloaded(const TWGetRequest& request, TWGetOutcome& outcome,
                                      const TFile& part_file, const std::string& final_file, int registration,
                                      std::unique_ptr<IWGetCopy> copy) = 0;
  // What OnDownload delivered has proved wrong.
  virtual void OnDeliveredWrong(const TWGetRequest& request, const TWGetOutcome& outcome) = 0;
  virtual void WithdrawRegistration(int registration) = 0;
  virtual bool NetworkInterfaceChanged() = 0;
  virtual TWGetActivityFlags ActivityFlags() = 0;
};

// Downloads an address of the client's server, and gives the file's path in `outcome`, which it fills from
// empty. An empty destination stands for the system's temporary folder, and a folder for the address's name
// in it. Its own failures are EHttpSocket.
void WGet(THttpClientSocket& client, std::string_view address, const std::string& destination,
          const TWGetRequest& request, TWGetOutcome& outcome);

}  // namespace zorv

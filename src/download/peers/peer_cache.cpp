#include "download/peers/peer_cache.h"

#include "download/digests.h"
#include "download/peers/peer_server.h"

namespace zorv {
namespace {

constexpr size_t kCopyBlockSize = 256 << 10;

bool HasFile(int status) { return status == 200 || status == 206; }

std::optional<THashDigest> DigestOf(const TWGetRequest& request, const TWGetOutcome& outcome) {
  return request.hasher ? THashDigest::FromHexText(*request.hasher, outcome.digest) : std::nullopt;
}

// `read` takes a position and a buffer, and gives the count of bytes.
void CopyBytes(int64_t start, int64_t end, const auto& read, auto& destination) {
  std::string block(kCopyBlockSize, '\0');
  while (start < end) {
    const size_t count = read(start, block);
    if (count == 0) throw EHttpPeerCache("The file has shrunk");
    destination.Write({block.data(), count});
    start += static_cast<int64_t>(count);
  }
}

// The cache's copy of a download, written as the file is: the stream gives it the same bytes at the same
// places, restores and what a resume kept included, so that once the file is verified, so is the copy.
class TCacheCopy : public IWGetCopy {
 public:
  explicit TCacheCopy(std::unique_ptr<TCacheFiles::TDraft> draft) : draft_(std::move(draft)) {}

  void Take(int64_t position, std::string_view bytes) noexcept override {
    if (!draft_) return;
    try {
      // A source that failed is followed by the bytes from where the file was cut back to.
      TFile& file = draft_->File();
      if (position > end_) throw EHttpPeerCache("A gap in the copy");
      if (position < end_) {
        file.Resize(position);
        file.Seek(position);
      }
      file.Write(bytes);
      end_ = position + static_cast<int64_t>(bytes.size());
    } catch (const std::exception&) {
      draft_.reset();
    }
  }

  // The draft, when it holds all of a file of this size; else nothing, and its room is given back.
  static std::unique_ptr<TCacheFiles::TDraft> Whole(std::unique_ptr<IWGetCopy> copy, int64_t size) {
    // The engine gives back only the copies that this source made.
    auto* own = static_cast<TCacheCopy*>(copy.get());
    if (!own || own->end_ != size || !own->draft_ || own->draft_->File().Size() != size) return nullptr;
    return std::move(own->draft_);
  }

 private:
  std::unique_ptr<TCacheFiles::TDraft> draft_;
  int64_t end_ = 0;
};

class THttpPeerCache : public IWGetAlternate {
 public:
  THttpPeerCache(const TPeerCacheSetup& setup, TLogFamily& log)
      : agent_(setup, log),
        holdings_(agent_),
        peers_(agent_, setup.client_tls),
        udp_(agent_, holdings_, [this] { return CurrentConnections(); }),
        services_{agent_, holdings_, udp_, peers_, setup.on_direct_options} {
    log.Log(sllDebug, "Create: started %", AddressText(&udp_));
    if (agent_.Has(pcoNoServer)) return;
    auto server = std::make_unique<TPeerServer>(services_, setup);
    log.Log(sllDebug, "Create: started %", AddressText(server.get()));
    ExchangeServer(std::move(server));
  }

  ~THttpPeerCache() override { Stop(); }

  std::string IpPort() const { return agent_.IpPort(); }

  void Stop() {
    if (!stopped_.exchange(true))
      agent_.log.Log(sllDebug, "Destroy % %", AddressText(&udp_), AddressText(CurrentServer()));
    udp_.Stop();
    ExchangeServer(nullptr);
  }

  int OnDownload(const THttpClientSocket& client, const TWGetRequest& request, TWGetOutcome& outcome,
                 std::string_view address, int64_t expected_size, TStreamRedirect& stream) override {
    if (!request.hasher || outcome.digest.empty()) return 0;
    const TLogScope scope(agent_.log, "OnDownload % % % %", SizeToText(expected_size, true),
                          DigestName(*request.hasher), outcome.digest, SplitOnce(address, "?").first);
    const std::optional<THashDigest> digest = DigestOf(request, outcome);
    if (!digest) {
      agent_.log.Log(sllWarning, "OnDownload: invalid hash=%", outcome.digest);
      return 0;
    }
    THttpPeerCacheMessage message = udp_.MessageInit(pcfRequest);
    message.hash = *digest;
    message.size = expected_size;
    message.range_start = stream.MissingRange().start;
    outcome.peer.clear();
    if (const int status = FromOwnCache(message, request, outcome, stream)) return status;
    if (expected_size > 0 && IsTooSmall(request, expected_size, "OnDownload")) return 0;
    // Peers only log the target, so they need not see a query, which may hold a token.
    const std::string target = Format("?%=%", client.Server().host, SplitOnce(address, "?").first);
    if (const int status = FromLastPeer(message, request, outcome, stream, target)) return status;
    return FromAnswers(AskNetwork(message, request, outcome), message.size, request, outcome, stream, target);
  }

  int OnDownloading(const TWGetRequest& request, const TWGetOutcome& outcome, const TFile& part_file,
                    int64_t expected_size) override {
    const std::optional<THashDigest> digest = DigestOf(request, outcome);
    if (agent_.Has(pcoNoServer) || request.alternate_options.Has(waoNoProgressiveDownloading) || !digest ||
        IsTooSmall(request, expected_size, "OnDownloading")) {
      return 0;
    }
    return holdings_.partials.Add(part_file.Reopen(), *digest, expected_size);
  }

  std::unique_ptr<IWGetCopy> OnTransfer(const TWGetRequest& request, const TWGetOutcome& outcome,
                                        int64_t expected_size) override {
    const std::optional<THashDigest> digest = DigestOf(request, outcome);
    if (agent_.Has(pcoNoServer) || expected_size <= 0 || !digest ||
        IsTooSmall(request, expected_size, "OnTransfer"))
      return nullptr;
    const bool permanent = request.alternate_options.Has(waoPermanentCache);
    // What the cache holds already is served, or replaced, as the download ends.
    if (FileStatus(holdings_.files.PathFor(*digest, permanent))) return nullptr;
    std::unique_ptr<TCacheFiles::TDraft> draft = holdings_.files.Begin(*digest, expected_size, permanent);
    return draft ? std::make_unique<TCacheCopy>(std::move(draft)) : nullptr;
  }

  TWGetPublisher OnDownloaded(const TWGetRequest& request, TWGetOutcome& outcome, const TFile& part_file,
                              const std::string& final_file, int registration,
                              std::unique_ptr<IWGetCopy> made) override {
    // Its bytes were right, so frames that merely claim its address no longer ban it. One that was blamed
    // is still named, since the origin sent the bytes after it.
    if (const std::string& peer = outcome.peer; !peer.empty() && !agent_.instable.IsBanned(peer))
      agent_.instable.Vouch(peer);
    // Holding it keeps the file on offer until its copy is.
    const std::shared_ptr<THttpPartial> offered =
        registration ? holdings_.partials.Done(registration) : nullptr;
    std::optional<TFile> copy =
        agent_.Has(pcoNoServer) ? std::nullopt : KeepInCache(request, outcome, part_file, std::move(made));
    // The renamed file is the caller's, who may change it at once, so its readers move to a verified copy or
    // end. Whatever they have had so far was read before the rename.
    if (offered && copy) offered->SwitchTo(std::move(*copy));
    if (offered && !copy) offered->aborted = true;
    if (final_file.empty()) return TWGetPublisher::Engine;
    try {
      RenameReplacing(part_file.Path(), final_file);
    } catch (const ESystemError& error) {
      outcome.SetStep(request, wgsAlternateFailedRename,
                      Format("% as % %", part_file.Path(), final_file, error.what()));
      return TWGetPublisher::Engine;
    }
    outcome.SetStep(request, wgsAlternateRename, final_file);
    return TWGetPublisher::Source;
  }

  void OnDeliveredWrong(const TWGetRequest& request, const TWGetOutcome& outcome) override {
    if (const std::string& peer = outcome.peer; !peer.empty()) {
      agent_.log.Log(sllWarning, "OnDowloadFailed: ban % after wrong bytes", peer);
      peers_.Blame(peer);
    }
    const std::optional<THashDigest> digest = DigestOf(request, outcome);
    if (!digest) return agent_.log.Log(sllWarning, "OnDowloadFailed: missing hash");
    const bool deleted = holdings_.files.Remove(*digest);
    agent_.log.Log(deleted ? sllTrace : sllLastError, "OnDowloadFailed: % %",
                   deleted ? "deleted" : "error deleting", CachedFileName(*digest));
  }

  void WithdrawRegistration(int registration) override { holdings_.partials.Abort(registration); }
  bool NetworkInterfaceChanged() override { return agent_.NetworkInterfaceChanged(); }

  TWGetActivityFlags ActivityFlags() override {
    const std::lock_guard lock(server_mutex_);
    TWGetActivityFlags flags;
    if (server_ && server_->IsBusy()) flags.Add(wgaServingRequest);
    if (holdings_.partials.Used() > 0) flags.Add(wgaDownloadsRegistered);
    return flags;
  }

 private:
  std::unique_ptr<TPeerServer> ExchangeServer(std::unique_ptr<TPeerServer> server) {
    const std::lock_guard lock(server_mutex_);
    return std::exchange(server_, std::move(server));
  }

  const TPeerServer* CurrentServer() {
    const std::lock_guard lock(server_mutex_);
    return server_.get();
  }

  int CurrentConnections() {
    const std::lock_guard lock(server_mutex_);
    return server_ ? server_->Connections() : 0;
  }

  bool IsTooSmall(const TWGetRequest& request, int64_t size, std::string_view context) const {
    const int64_t minimum = holdings_.files.MinimumSize(request.alternate_options.Has(waoPermanentCache));
    if (size >= minimum || request.alternate_options.Has(waoNoMinimalSize)) return false;
    agent_.Verbose("%: size < minsize=%", context, minimum);
    return true;
  }

  bool Wants(const TWGetRequest& request, THttpPeerCacheOption always, TWGetAlternateOption now) const {
    return agent_.Has(always) || request.alternate_options.Has(now);
  }

  int FromOwnCache(const THttpPeerCacheMessage& message, const TWGetRequest& request, TWGetOutcome& outcome,
                   TStreamRedirect& stream) const {
    if (agent_.Has(pcoNoServer)) return 0;
    const THolding file = holdings_.LocalFileName(message, true);
    if (file.status != 200 || message.range_start > file.size) return 0;
    agent_.log.Log(sllDebug, "OnDownload: from local %", file.path);
    const int status = message.range_start > 0 ? 206 : 200;
    stream.SetLimitBandwidth(0);
    stream.Begin({.status = status, .content_length = file.size - message.range_start});
    CopyBytes(message.range_start, file.size, std::bind_front(&IHttpContent::Read, file.content), stream);
    outcome.SetStep(request, wgsAlternateFromCache, file.path);
    return status;
  }

  int FromLastPeer(const THttpPeerCacheMessage& message, const TWGetRequest& request, TWGetOutcome& outcome,
                   TStreamRedirect& stream, const std::string& target) {
    if (!Wants(request, pcoTryLastPeer, waoTryLastPeer)) return 0;
    const std::optional<THttpPeerCacheMessage> answer = peers_.LastPeerAnswer(message);
    const int status = answer ? peers_.OnDownloadFromPeer(*answer, false, &stream, target) : 0;
    if (!HasFile(status)) return 0;
    outcome.peer = Ip4ToText(answer->ip4);
    outcome.SetStep(request, wgsAlternateLastPeer, outcome.peer);
    return status;
  }

  std::vector<THttpPeerCacheMessage> AskNetwork(const THttpPeerCacheMessage& message,
                                                const TWGetRequest& request, TWGetOutcome& outcome) {
    const bool may_skip = Wants(request, pcoBroadcastNotAlone, waoBroadcastNotAlone);
    const int64_t second = MonotonicSecond();
    if (may_skip && alone_in_second_ == second) return {};
    outcome.SetStep(request, wgsAlternateBroadcast,
                    Format("%:%", agent_.identity.adapter.Broadcast(), agent_.Port()));
    TBroadcastResult result = udp_.Broadcast(message);
    if (may_skip && result.counted == 0) alone_in_second_ = second;
    if (!result.answers.empty()) alone_in_second_ = -1;
    return std::move(result.answers);
  }

  // A known size is the one asked of each peer, whatever its answer says.
  int FromAnswers(const std::vector<THttpPeerCacheMessage>& answers, int64_t size,
                  const TWGetRequest& request, TWGetOutcome& outcome, TStreamRedirect& stream,
                  const std::string& target) {
    const int most = Wants(request, pcoTryAllPeers, waoTryAllPeers) ? agent_.settings.try_all_peers_count : 1;
    return peers_.AskInTurn(answers, most, [&](THttpPeerCacheMessage answer, bool first) {
      if (size > 0) answer.size = size;
      outcome.SetStep(request, first ? wgsAlternateGet : wgsAlternateGetNext, Ip4ToText(answer.ip4));
      const int status = peers_.OnDownloadFromPeer(answer, true, &stream, target);
      if (!HasFile(status)) return 0;
      outcome.peer = Ip4ToText(answer.ip4);
      return status;
    });
  }

  // The copy in the cache, open for reading; nothing when there is none.
  std::optional<TFile> KeepInCache(const TWGetRequest& request, TWGetOutcome& outcome, const TFile& source,
                                   std::unique_ptr<IWGetCopy> made) {
    const std::string& part_file = source.Path();
    const int64_t size = source.Size();
    if (size == 0 || IsTooSmall(request, size, "OnDownloaded")) return std::nullopt;
    const std::optional<THashDigest> digest = DigestOf(request, outcome);
    if (!digest) {
      agent_.log.Log(sllWarning, "OnDownloaded: no hash specified for %", part_file);
      return std::nullopt;
    }
    const bool permanent = request.alternate_options.Has(waoPermanentCache);
    const std::string path = holdings_.files.PathFor(*digest, permanent);
    if (const std::optional<TFileStatus> old = FileStatus(path)) {
      agent_.log.Log(sllTrace, "OnDownloaded: % already in cache", part_file);
      if (old->size == size) {
        outcome.SetStep(request, wgsAlternateAlreadyInCache, path);
        return TCacheFiles::OpenPath(path);
      }
      outcome.SetStep(request, wgsAlternateWrongSizeInCache, Format("% %<>%", path, old->size, size));
      RemoveFile(path);  // this one alone: the other cache may hold a good copy
    }
    const auto start = std::chrono::steady_clock::now();
    std::optional<TFile> copy;
    try {
      std::unique_ptr<TCacheFiles::TDraft> draft = TCacheCopy::Whole(std::move(made), size);
      const bool made_whole = draft != nullptr;
      if (!made_whole) draft = holdings_.files.Begin(*digest, size, permanent);
      if (!draft) {
        agent_.log.Log(sllDebug, "OnDownloaded: % is too big (%) for tot=%", part_file, SizeToText(size),
                       SizeToText(holdings_.files.TemporaryTotal()));
        return std::nullopt;
      }
      if (!made_whole) CopyBytes(0, size, std::bind_front(&TFile::ReadAt, &source), draft->File());
      copy = draft->Commit();
    } catch (const EError& error) {
      outcome.SetStep(request, wgsAlternateFailedCopyInCache,
                      Format("% into % %", part_file, path, error.what()));
      return std::nullopt;
    }
    outcome.SetStep(request, wgsAlternateCopiedInCache, path);
    agent_.log.Log(sllTrace, "OnDownloaded: % copied % into % in %ms", SizeToText(size), part_file, path,
                   (std::chrono::steady_clock::now() - start) / std::chrono::milliseconds(1));
    return copy;
  }

  TPeerAgent agent_;
  TPeerHoldings holdings_;
  TPeerClient peers_;
  std::atomic<int64_t> alone_in_second_ = -1;
  std::atomic<bool> stopped_ = false;
  std::mutex server_mutex_;  // the UDP threads start before the server, and look at it
  std::unique_ptr<TPeerServer> server_;
  THttpPeerCacheThread udp_;
  TDirectServices services_;
};

}  // namespace

TRunningPeerCache CreatePeerCache(const TPeerCacheSetup& setup) {
  TLogFamily& log = PeercacheLog();
  const TLogScope scope(log, "Create threads=% %", TPeerServer::kThreads, log.Name());
  const auto cache = std::make_shared<THttpPeerCache>(setup, log);
  return {cache, cache->IpPort(), [cache] { cache->Stop(); }};
}

}  // namespace zorv

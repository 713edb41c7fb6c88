#include "download/peers/direct_download.h"

#include <limits>

#include "base/encoding.h"
#include "download/digests.h"
#include "download/peers/direct_address.h"
#include "platform/threads.h"

namespace zorv {
namespace {

// A local reader gives up on a file that has stopped growing after its patience, so a peer is held to the
// least rate over a shorter window, which leaves the next peer or the origin time to begin.
constexpr std::chrono::milliseconds kPeerRateWindow = TPartialReading().patience / 2;

}  // namespace

// Only ever appends: readers may have had any byte already, and the digest must cover just what they got.
class TDirectDownload::TSink : public IHttpSink {
 public:
  TSink(TFile& file, THashKind hasher, int64_t full_size)
      : file_(file), hasher_(hasher), full_size_(full_size) {}

  void Begin(const THttpResponse& head) override { to_skip_ = head.status == 200 ? size_ : 0; }

  void Write(std::string_view bytes) override {
    const int64_t skipped = std::min<int64_t>(to_skip_, std::ssize(bytes));
    to_skip_ -= skipped;
    bytes.remove_prefix(static_cast<size_t>(skipped));
    if (std::ssize(bytes) > full_size_ - size_) throw EHttpPeerCache("The file is longer than announced");
    file_.Write(bytes);
    hasher_.Update(bytes);
    size_ += std::ssize(bytes);
  }

  int64_t Size() const { return size_; }
  std::string Finish() { return hasher_.Finish(); }

 private:
  TFile& file_;
  THasher hasher_;
  const int64_t full_size_;
  int64_t size_ = 0;
  int64_t to_skip_ = 0;
};

TDirectDownload::TDirectDownload(TDirectServices& services, THttpServerRequest request,
                                 THttpPeerCacheMessage bearer)
    : services_(services), agent_(services.agent), request_(std::move(request)), wanted_(std::move(bearer)) {}

std::string TDirectDownload::ShownUrl() const { return std::string(zorv::ShownUrl(request_.url)); }

void TDirectDownload::Close() {
  origin_.Close();
  peer_.Close();
}

void TDirectDownload::Abort() {
  origin_.Abort();
  peer_.Abort();
}

int TDirectDownload::AskOrigin() {
  const std::optional<TUri> remote = DecodeDirectUri(request_.url);
  std::optional<THttpClientOptions> options = DirectOptionsOf(agent_.crypt, request_.BearerToken());
  if (!remote || !options) return 400;
  origin_request_ = {.method = "HEAD", .address = remote->address, .keep_alive = kPeerKeepAlive};
  try {
    if (services_.on_direct_options) {
      const int status = services_.on_direct_options(*remote, origin_request_.headers, *options);
      if (status != 200) return status;
    }
    origin_.Reset(*remote, std::move(*options));
    origin_head_ = origin_.Request(origin_request_);
  } catch (const std::exception& error) {
    agent_.log.Log(sllDebug, "DirectFileNameHead(%)=%", ShownUrl(), ErrorClassName(error));
    return 502;
  }
  if (!origin_head_.redirections.empty()) origin_request_.location = origin_head_.redirections.back().to;
  return origin_head_.status;
}

THttpServerAnswer TDirectDownload::DirectFileNameHead() {
  THttpServerAnswer answer{.status = AskOrigin()};
  if (!origin_head_.IsSuccess()) return answer;
  answer.size = std::max<int64_t>(origin_head_.content_length, 0);
  answer.headers = origin_head_.headers;
  for (const char* name : {"Connection", "Content-Length", "Keep-Alive", "Server", "Transfer-Encoding"}) {
    answer.headers.Remove(name);
  }
  return answer;
}

THolding TDirectDownload::DirectFileName() {
  if (!wanted_.hash.Hasher()) return {400};
  const int status = AskOrigin();
  if (!origin_head_.IsSuccess()) return {status};
  if (origin_head_.content_length <= 0) return {411};
  wanted_.size = origin_head_.content_length;
  try {
    THolding file = Claim();
    agent_.Verbose("DirectFileName=% % (from %)", file.status, file.path, file.partial ? "partial" : "local");
    return file;
  } catch (const std::exception& error) {
    agent_.log.Log(sllDebug, "DirectFileName(% %)=%", request_.method, ShownUrl(), ErrorClassName(error));
    draft_.reset();
    return {404};
  }
}

THolding TDirectDownload::Claim() {
  TPeerHoldings& holdings = services_.holdings;
  const std::lock_guard lock(services_.claim_mutex);
  THolding found = holdings.Find(wanted_, true);
  if (found.status == 200) return found;
  if (holdings.partials.Find(wanted_.hash)) return {409};
  if (found.status == 406) {
    agent_.log.Log(sllWarning, "DirectFileName delete % size: from local=% remote=%", found.path, found.size,
                   wanted_.size);
    found.content.reset();
    if (!holdings.files.Remove(wanted_.hash)) return {409};
  }
  draft_ = holdings.files.Begin(wanted_.hash, wanted_.size, wanted_.kind == pcfBearerDirectPermanent);
  if (!draft_) return {413};
  registration_ = holdings.partials.Add(draft_->File().Reopen(), wanted_.hash, wanted_.size);
  return holdings.PartialFileName(wanted_, true);
}

void TDirectDownload::ChoosePeer() {
  if (wanted_.size <= agent_.settings.broadcast_direct_min_bytes || agent_.Has(pcoHttpDirectNoBroadcast))
    return;
  THttpPeerCacheMessage request = services_.udp.MessageInit(pcfRequest);
  request.hash = wanted_.hash;
  request.size = wanted_.size;
  const auto confirms = [&](bool from_broadcast) {
    return [&, from_broadcast](const THttpPeerCacheMessage& answer, bool) {
      agent_.log.Log(sllDebug, "DirectFileName(%) switch to %:% peer", ShownUrl(), Ip4ToText(answer.ip4),
                     agent_.Port());
      peer_pace_ = {.window = kPeerRateWindow};
      TPeerSink paced(peer_pace_);
      const THttpRequest head{.method = "HEAD", .address = "?" + ShownUrl(), .keep_alive = kPeerKeepAlive};
      const THttpResponse response = services_.peers.Ask(peer_, answer, from_broadcast, head, paced).response;
      if (!response.IsSuccess()) return 0;
      peer_answer_ = answer;
      peer_from_broadcast_ = from_broadcast;
      return response.status;
    };
  };
  if (agent_.Has(pcoHttpDirectTryLastPeer)) {
    const std::optional<THttpPeerCacheMessage> last = services_.peers.LastPeerAnswer(request);
    // It answers 204 for a file that it does not have.
    if (!last || services_.peers.AskInTurn({*last}, 1, confirms(false)) != 200) peer_answer_.reset();
  }
  if (!peer_answer_) {
    services_.peers.AskInTurn(services_.udp.Broadcast(request).answers, std::numeric_limits<int>::max(),
                              confirms(true));
  }
}

// The origin keeps the time-outs of its connection.
void TDirectDownload::FetchFromOrigin(TSink& sink) {
  THttpRequest request = origin_request_;
  request.method = "GET";
  request.range = {.start = sink.Size()};
  request.sink = &sink;
  const THttpResponse response = origin_.Request(std::move(request));
  if (!response.IsSuccess()) throw EHttpPeerCache(Format("GET % failed as %", ShownUrl(), response.status));
}

// Its window began with the connection, so that a slow HEAD and a slow head of GET count as one.
void TDirectDownload::FetchFromPeer(TSink& sink) {
  TPeerSink paced(sink, sink.Size(), wanted_.size, peer_pace_);
  const THttpRequest request{
      .address = "?" + ShownUrl(), .keep_alive = kPeerKeepAlive, .range = {.start = sink.Size()}};
  const TPeerClient::TExchange exchange =
      services_.peers.Ask(peer_, *peer_answer_, peer_from_broadcast_, request, paced);
  if (!exchange.response.IsSuccess()) {
    throw EHttpPeerCache(
        Format("GET % failed as % %", ShownUrl(), exchange.response.StatusText(), exchange.error));
  }
}

void TDirectDownload::FetchAndVerify() {
  TSink sink(draft_->File(), wanted_.hash.Hasher().value(), wanted_.size);
  ChoosePeer();
  try {
    if (peer_answer_) FetchFromPeer(sink);
  } catch (const std::exception& error) {
    agent_.log.Log(sllDebug, "DirectFileName(%) back to the server after %", ShownUrl(), error.what());
  }
  const bool has_peer_bytes = sink.Size() > 0;
  if (sink.Size() < wanted_.size) FetchFromOrigin(sink);
  const std::string digest = sink.Finish();
  if (digest == wanted_.hash.bytes && sink.Size() == wanted_.size) {
    // Its bytes were right, so frames that merely claim its address no longer ban it.
    if (has_peer_bytes) agent_.instable.Vouch(peer_.Server().host);
    return;
  }
  // The caller has had the wrong bytes already, and its next attempt must not get them again.
  if (has_peer_bytes) agent_.instable.Ban(peer_.Server().host);
  throw EHttpPeerCache(Format("GET % hash % failed: %<>%", ShownUrl(), DigestName(*wanted_.hash.Hasher()),
                              ToHex(digest), ToHex(wanted_.hash.bytes)));
}

void TDirectDownload::DirectFileNameBackgroundGet() {
  if (!draft_) return;
  SetCurrentThreadName(Format("direct-%", registration_));
  THttpPartials& partials = services_.holdings.partials;
  const std::string name = CachedFileName(wanted_.hash);
  bool verified = false;
  try {
    FetchAndVerify();
    verified = true;
    draft_->Commit();
    agent_.log.Log(sllTrace, "DirectFileNameBackgroundGet(%)=200 size=%", name, wanted_.size);
  } catch (const std::exception& error) {
    agent_.log.Log(sllDebug, "DirectFileName(%) raised %", name, ErrorClassName(error));
  }
  draft_.reset();
  if (verified) {
    partials.Done(registration_);
  } else {
    partials.Abort(registration_);
  }
}

}  // namespace zorv

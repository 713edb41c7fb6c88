#include "download/zorv_wget.h"

#include <atomic>

#include "base/json_text.h"
#include "base/owners.h"
#include "common/slot_ring.h"
#include "crypto/digest.h"
#include "download/digests.h"
#include "download/peers/direct_address.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

std::atomic<TOnWgetAudit> on_wget_audit = nullptr;

bool CopyFileUrl(std::string_view url, const std::string& destination, std::string_view digest) {
  if (destination.empty())
    throw EError(Format("ZorvWget %: destination filename is empty", MaskUrlPassword(url)));
  const std::string source = FileUrlToPath(url);
  if (!IsSafeRelativePath(FileName(source))) {
    throw EError(Format("ZorvWget: destination filename is not safe %", source));
  }
  if (SameText(source, destination) || IsSameFile(source, destination)) {
    throw EError(Format("ZorvWget: Source and destination are the same %", source));
  }
  const std::optional<THashKind> kind = HasherForDigest(digest, THashKind::Sha512);
  try {
    TFile from(source, TOpenMode::Read);
    TFileReplacement copy(destination);
    // Each block is digested as it is copied, so the file is read once.
    TSlotTakerFunction writing([&](int64_t, std::string_view bytes) { copy.File().Write(bytes); });
    const std::string actual = PouredHexDigest(kind, from, {&writing});
    copy.File().SetModified(from.Status().modified);
    if (!SameText(actual, digest)) {
      RemoveFile(destination);
      throw EError(Format("ZorvWget: % hash failure (% vs %)", source, actual, digest));
    }
    copy.Commit();
  } catch (const ESystemError& error) {
    DefaultLog().Log(sllWarning, "ZorvWget: %", error.what());
    return false;
  }
  return FileExists(destination);
}

// One download from a server, with all who watch it.
class TWatchedDownload {
 public:
  TWatchedDownload(std::string_view url, const TZorvWgetOptions& options)
      : url_(url),
        plain_url_(options.process ? SplitDigestFromUrl(url).url : url),
        shown_url_(std::string(url.substr(0, url.size() - plain_url_.size())) + MaskUrlPassword(plain_url_)),
        server_(ParseUrl(plain_url_)),
        options_(options),
        relay_("Downloading " + shown_url_.substr(shown_url_.rfind('/') + 1),
               options.notification ? *options.notification : DefaultProgressNotification()) {
    DefaultLog().Log(sllDebug, "TZorvWgetPrintHook.Create context=%", ContextText());
  }

  void ThroughProcess(TZorvWgetTarget& target) {
    TMGetDownload download{.dest_file = target.path,
                           .hash_value = options_.hash,
                           .client_options = HttpClientOptionsFor(server_, options_.http),
                           .custom_http_header = SessionCookies(options_.http, plain_url_),
                           .limit_bandwidth_mb = options_.limit_bandwidth_mb,
                           .on_progress = ProgressHandler()};
    download.custom_http_header.AddLines(options_.extra_headers);
    THttpClientOptions& client = download.client_options;
    client.redirect_max = 5;
    if (!options_.bearer_token.Empty())
      client.authorization = BearerAuthorization(options_.bearer_token.Reveal());
    TWGetOutcome outcome;
    const TScopeExit keep_steps([&] { target.steps = outcome.steps; });
    options_.process->Execute(url_, download, outcome);
    target.path = outcome.path;

    const std::string_view source = WGetSource(outcome.steps);
    PrintSummary(source, JsonToText(WGetStepsToArray(outcome.steps)));
    Audit(source, options_.process->PeerCache().ip_port);
  }

  void Direct(TZorvWgetTarget& target) {
    THttpClientSocket client(server_, HttpClientOptionsFor(server_, options_.http));
    if (server_.user.empty())
      client.Options().authorization = BearerAuthorization(options_.bearer_token.Reveal());
    client.Open();
    TWGetRequest request{.on_progress = ProgressHandler(),
                         .keep_alive = std::chrono::seconds(30),
                         .resume = true,
                         .hash = std::string(Trim(options_.hash)),
                         .header = SessionCookies(options_.http, url_),
                         .limit_bandwidth = int64_t{options_.limit_bandwidth_mb} * (1 << 20),
                         .log = &DefaultLog()};
    AddAcceptLanguage(request.header);
    request.header.AddLines(options_.extra_headers);
    TWGetOutcome outcome;
    try {
      request.hasher = HasherForDigest(request.hash);
      WGet(client, server_.address, target.path, request, outcome);
      target.path = outcome.path;
    } catch (const std::exception& error) {
      relay_.Notification().Update(Format("Download error: %", error.what()), -1, -1);
      if (!dynamic_cast<const EHttpSocket*>(&error)) throw;
      throw EHttpSocket(Format("%\r\n%", error.what(), outcome.response.content));
    }
    Audit("Default", server_.host);
    if (options_.http.session) options_.http.session->GetCookieManager().MergeCookies(outcome.response);
  }

 private:
  TOnStreamProgress ProgressHandler() {
    return [this](const TStreamProgress& progress) {
      last_ = progress;
      relay_.OnProgress(progress);
      if (!options_.on_print_progress) return;
      DefaultLog().Log(sllDebug,
                       "TZorvWgetPrintHook.OnHttpClientProgress call FOnPrintProgress with context %",
                       ContextText());
      options_.on_print_progress(progress);
    };
  }

  std::string ContextText() const { return CallbackAddressText(options_.on_print_progress); }

  void PrintSummary(std::string_view source, std::string_view steps) const {
    if (!options_.on_print_progress) return WriteStandardOutput(Format("%\nSteps: %\n", source, steps));
    TStreamProgress summary = last_;
    summary.context = Format("% % (using %) Debug steps:%", shown_url_, options_.hash, source, steps);
    options_.on_print_progress(summary);
  }

  void Audit(std::string_view source_type, std::string_view source) const {
    const TOnWgetAudit hook = on_wget_audit;
    if (hook)
      hook({source_type, source, url_, last_.received, start_, std::max(start_, NowUtc().UnixSeconds())});
  }

  const std::string_view url_;
  const std::string_view plain_url_;  // without a digest in front
  const std::string shown_url_;
  const TUri server_;
  const TZorvWgetOptions& options_;
  THttpProgressNotificationProxy relay_;
  const int64_t start_ = NowUtc().UnixSeconds();
  TStreamProgress last_;
};

}  // namespace

bool ZorvWget(std::string_view url, TZorvWgetTarget& target, const TZorvWgetOptions& options) {
  target.steps = {};
  if (IsFileUrl(url)) return CopyFileUrl(url, target.path, Trim(options.hash));
  TWatchedDownload download(url, options);
  options.process ? download.ThroughProcess(target) : download.Direct(target);
  return FileExists(target.path);
}

bool LocalPeerCacheWget(std::string_view url, TZorvWgetTarget& target, const TZorvWgetOptions& options) {
  DefaultLog().Log(sllDebug, "try local peer cache");
  // Its certificate is self-signed, and the connection does not leave this machine.
  TZorvWgetOptions local{.hash = options.hash,
                         .http = {.server_ca_bundle = "0", .timeout = options.http.timeout}};
  bool in_callback = false;
  if (options.on_print_progress) {
    local.on_print_progress = [&](const TStreamProgress& progress) {
      in_callback = true;
      options.on_print_progress(progress);
      in_callback = false;
    };
  }
  try {
    if (options.hash.empty() || IsFileUrl(url) || !options.process) return false;
    THttpClientOptions remote = HttpClientOptionsFor(ParseUrl(url), options.http);
    if (!options.bearer_token.Empty())
      remote.authorization = BearerAuthorization(options.bearer_token.Reveal());
    const std::optional<TDirectAddress> direct =
        GetDirectPeerCacheArgs(options.process.get(), {std::string(url), options.hash, std::move(remote)});
    if (!direct) return false;
    // The bearer opens the download to anyone, so it is not written.
    DefaultLog().Log(sllDebug, "local peer cache args: % %", "Authorization: Bearer ***",
                     SplitOnce(direct->url, "?").first);
    DefaultLog().Log(sllDebug, "Local wget");
    local.bearer_token = direct->bearer;
    const bool done = ZorvWget(direct->url, target, local);
    DefaultLog().Log(sllDebug, "Local wget result: %", done);
    return done;
  } catch (const std::exception& error) {
    if (in_callback) throw;
    DefaultLog().Log(sllWarning, "Unable to get local peer file %: %", MaskUrlPassword(url), error.what());
    return false;
  }
}

TOnWgetAudit SetOnWgetAudit(TOnWgetAudit hook) { return on_wget_audit.exchange(hook); }

}  // namespace zorv

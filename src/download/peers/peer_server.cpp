/*
 * Serves files to peers and runs downloads for programs on this machine, through one HTTP server.
 * OnRequest has OnBeforeBody check the bearer, and answers 403 when a check fails. A peer's file
 * is looked up and answered within that call, while a direct request goes to StartDirect, which
 * gives it a thread of its own. Both ways use Complete for the digest, the error text and the log
 * line. StartDirect changes the list of jobs under mutex_; the destructor walks it without the
 * lock, so it stops the server first.
 */
#include "download/peers/peer_server.h"

#include "base/owners.h"
#include "download/peers/direct_address.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace zorv {
namespace {

// Why a request is refused, by the names that the log shows.
class TRefusals {
 public:
  // Does not stop at the first reason, so the log can name several failed checks at once.
  void If(bool condition, const char* reason) {
    if (condition) reasons_.emplace_back(reason);
  }
  bool Any() const { return !reasons_.empty(); }
  std::string Text() const { return StrJoin(reasons_, ","); }

 private:
  TStrings reasons_;
};

void CheckDirectRequest(const TPeerAgent& agent, const THttpServerRequest& request,
                        const TDecodedMessage& bearer, TRefusals& refuse) {
  // A direct request must come from this machine, through loopback or the agent's own address.
  refuse.If(!request.remote_ip.starts_with("127.") && request.remote_ip != agent.ip, "eDirectIp");
  const bool decoded = agent.CheckDecode(bearer, "OnBeforeBody Direct");
  refuse.If(!decoded, "eDirectDecode");
  refuse.If(decoded && !bearer.message.IsDirect(), "eDirectKind");
  // Ties the bearer to one URL, since a token made for another URL carries another digest.
  refuse.If(decoded && bearer.message.opaque != DirectUriDigest(request.url), "eDirectOpaque");
  refuse.If(!agent.Has(pcoHttpDirect), "aDirectDisabled");
}

void CheckPeerRequest(const TPeerAgent& agent, const THttpServerRequest& request,
                      const TDecodedMessage& bearer, TRefusals& refuse) {
  // A colon marks an IPv6 address, which is refused; the address fields of a message are IPv4.
  refuse.If(Contains(request.remote_ip, ":"), "eIp1");
  refuse.If(agent.instable.IsBanned(request.remote_ip), "eBanned");
  const bool decoded = agent.CheckDecode(bearer, "OnBeforeBody");
  refuse.If(!decoded, "eDecode");
  // The token must name this agent as the one asked, by address and, unless its UUID is zero, by
  // UUID too. One made for another peer is refused.
  refuse.If(decoded && bearer.message.ip4 != agent.Ip4(), "eIp2");
  refuse.If(decoded && !bearer.message.uuid.IsZero() && bearer.message.uuid != agent.identity.uuid, "eUuid");
}

THttpServerAnswer AnswerWith(const THolding& file) {
  if (file.status != 200) return {file.status};
  return {
      .headers = {{"Content-Type", "application/octet-stream"}}, .content = file.content, .size = file.size};
}

}  // namespace

TPeerServer::TPeerServer(TDirectServices& services, const TPeerCacheSetup& setup)
    : services_(services), agent_(services.agent) {
  // Checked before the server exists, so that a mismatched setup never opens the port.
  if (setup.server_tls.enabled != setup.client_tls.enabled) {
    throw EHttpPeerCache(Format("THttpPeerCache.StartHttpServer: inconsistent ClientTls=% ServerTls=%",
                                setup.client_tls.enabled, setup.server_tls.enabled));
  }
  THttpServerOptions options{.ip = agent_.ip,
                             .port = agent_.Port(),
                             .name = std::string(WithoutExtension(FileName(HostExecutablePath()))),
                             .thread_name = "PeerCache",
                             .threads = kThreads,
                             .ban_after_4xx = !agent_.Has(pcoNoBanIP)};
  std::string kind = "plain HTTP";
  // ServerTls wins over the self-signed option when both are set.
  if (setup.server_tls.enabled) {
    options.tls = setup.server_tls;
    kind = "HTTPS from ServerTls using " + setup.server_tls.certificate_file;
  } else if (agent_.Has(pcoSelfSignedHttps)) {
    options.tls = TNetTlsContext();
    kind = "self-signed HTTPS";
  }
  agent_.log.Log(sllTrace, "StartHttpServer: %", kind);
  // Comes last, because requests may arrive as soon as the server exists. The handler keeps
  // `this`, so the object must stay where it is.
  http_.emplace(std::move(options), std::bind_front(&TPeerServer::OnRequest, this));
}

TPeerServer::~TPeerServer() {
  http_->Stop();
  // Every job is told to abort before the first is joined, so that their endings overlap instead
  // of adding up.
  for (TDirectJob& job : jobs_) job.download.Abort();
  // Each job left in the list has a thread to join, as StartDirect removes those without one.
  for (TDirectJob& job : jobs_) job.thread.join();
}

std::optional<THttpPeerCacheMessage> TPeerServer::OnBeforeBody(const THttpServerRequest& request) const {
  TRefusals refuse;
  refuse.If(request.BearerToken().size() < THttpPeerCrypt::kBearerSize, "eBearer");
  refuse.If(!TextInList(request.method, {"GET", "HEAD"}), "eNoGetHead");
  refuse.If(request.url.empty(), "eUrl");
  TDecodedMessage bearer;
  // The token is decoded only when the plain checks pass; until then `bearer` holds its defaults.
  // The URL, not the token, chooses the rules, and each set of rules then checks that the token's
  // kind fits.
  if (!refuse.Any() && IsDirectUri(request.url)) {
    bearer = agent_.crypt.BearerDecode(request.BearerToken());
    CheckDirectRequest(agent_, request, bearer, refuse);
  } else if (!refuse.Any()) {
    bearer = agent_.crypt.BearerDecode(request.BearerToken(), pcfBearer);
    CheckPeerRequest(agent_, request, bearer, refuse);
  }
  if (refuse.Any() || agent_.Has(pcoVerboseLog)) {
    agent_.log.Log(sllTrace, "OnBeforeBody %=% % % % [%]", request.method, refuse.Any() ? 403 : 200,
                   request.remote_ip, MessageKindName(bearer.message.kind), ShownUrl(request.url),
                   refuse.Text());
  }
  if (refuse.Any()) return std::nullopt;
  return bearer.message;
}

void TPeerServer::OnRequest(const THttpServerRequest& request, THttpRespond respond) {
  const std::optional<THttpPeerCacheMessage> bearer = OnBeforeBody(request);
  if (!bearer) return respond({403});
  if (bearer->IsDirect()) return StartDirect(request, *bearer, std::move(respond));
  // A HEAD is answered as its GET would be, ranges included, which peers may rely on.
  const THolding file = services_.holdings.Find(*bearer, true);
  THttpServerAnswer answer = AnswerWith(file);
  // Who asks the last peer without a broadcast has done nothing wrong when it misses.
  if (answer.status != 200 && bearer->uuid.IsZero()) answer.status = 204;
  // A miss that became 204 passes through Complete as a success, without an error text.
  respond(Complete(std::move(answer), request, *bearer, file));
}

void TPeerServer::StartDirect(const THttpServerRequest& request, const THttpPeerCacheMessage& bearer,
                              THttpRespond respond) {
  const std::lock_guard lock(mutex_);
  // Ended jobs are cleared when a new one comes. A std::thread that is destroyed unjoined
  // terminates the process, hence the join; it is short, since setting `finished` is the last
  // thing a job does. Running jobs stay joinable and are kept.
  jobs_.remove_if([](TDirectJob& job) {
    if (job.finished) job.thread.join();
    return !job.thread.joinable();
  });
  // A std::list leaves its elements in place, so the thread can hold a reference to its job while
  // others come and go.
  TDirectJob& job = jobs_.emplace_back(services_, request, bearer);
  // If the thread cannot be started, the job has to go again, or the destructor would join a
  // thread that was never there.
  TScopeExit undo([&] { jobs_.pop_back(); });
  // The request and the bearer are copied, since the thread may outlive this call and the
  // references it was given.
  job.thread = std::thread([this, &job, request, bearer, reply = std::move(respond)] {
    // Not the server's name, which a new thread inherits on Linux; its number comes with its file.
    SetCurrentThreadName("direct-");
    TDirectDownload& download = job.download;
    // An exception that left the thread's function would terminate the process, so it ends here in
    // the log.
    try {
      if (request.method == "HEAD") {
        reply(Complete(download.DirectFileNameHead(), request, bearer));
      } else {
        const THolding file = download.DirectFileName();
        reply(Complete(AnswerWith(file), request, bearer, file));
      }
      // Comes after the reply, so that the program does not wait for this step to get its answer.
      download.DirectFileNameBackgroundGet();
    } catch (const std::exception& error) {
      agent_.log.Log(sllWarning, "OnRequest: % raised %", ShownUrl(request.url), error.what());
    }
    download.Close();
    job.finished = true;
  });
  undo.Dismiss();
}

THttpServerAnswer TPeerServer::Complete(THttpServerAnswer answer, const THttpServerRequest& request,
                                        const THttpPeerCacheMessage& bearer, const THolding& file) const {
  if (answer.status == 200 && agent_.Has(pcoHttpReprDigest)) {
    // Removed first, so that an answer which already has the header does not carry two.
    answer.headers.Remove("Repr-Digest");
    answer.headers.Add("Repr-Digest", bearer.hash.ReprDigest());
  }
  const char* error = "oreOK";
  // All of 2xx and 3xx count as success. A peer's 404 gets a text like "404 Not Found -
  // oreNoLocalFile"; for a direct request the last part is oreDirectRemoteUriFailed, even with
  // 406.
  if (answer.status < 200 || answer.status > 399) {
    error = answer.status == 406 ? "oreLocalFileNotAcceptable" : "oreNoLocalFile";
    if (bearer.IsDirect()) error = "oreDirectRemoteUriFailed";
    answer.text = Format("% % - %", answer.status, HttpReasonPhrase(answer.status), error);
  }
  agent_.log.Log(sllDebug, "OnRequest=% % % % fn=% progsiz=% progid=% %", answer.status, request.method,
                 ShownUrl(request.url), request.remote_ip, CachedFileName(bearer.hash),
                 file.partial ? file.size : 0, file.id, error);
  return answer;
}

}  // namespace zorv

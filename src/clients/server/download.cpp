#include "base/owners.h"
#include "clients/server/server.h"
#include "common/temp_files.h"
#include "download/digests.h"
#include "download/wget.h"
#include "platform/paths.h"

namespace zorv {
namespace {

std::string AnnouncedName(const THttpResponse& head) {
  constexpr std::string_view kPrefix = "file; filename=\"";
  const std::string_view disposition = head.headers["Content-Disposition"];
  if (!StartsWithIgnoreCase(disposition, kPrefix)) return {};
  return std::string(SplitOnce(disposition.substr(kPrefix.size()), "\"").first);
}

std::string LastSegment(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  return std::string(address.substr(address.rfind('/') + 1));
}

std::string TargetName(std::string name, const THttpResponse& head, std::string_view address) {
  if (name.empty()) name = AnnouncedName(head);
  if (name.empty()) name = LastSegment(address);
  if (name.empty()) throw EZorvException("No target filename for zorvserver.wget");
  if (!IsSafeFilename(name))
    throw EZorvException("Unsafe target filename in request header for zorvserver.wget");
  return name;
}

std::string UnusedNameBeside(const std::string& path) {
  for (int counter = 0;; ++counter) {
    std::string candidate = Sprintf("%s%05d.tmp", path, counter);
    if (!FileStatus(candidate, TLinks::Keep)) return candidate;
  }
}

}  // namespace

std::string TZorvServer::ServerWget(const TServerDownload& download) {
  const std::string address = BuildRequestURL(download.action, download.query);
  TWGetRequest request{.keep_alive = std::chrono::milliseconds(settings_.keep_alive_ms),
                       .resume = !download.hash.empty(),
                       .hasher = HasherForDigest(download.hash),
                       .hash = download.hash,
                       .header = BuildRequestHeaders(address)};
  AddAcceptLanguage(request.header);
  const std::string folder = download.folder.empty() ? GetZorvTempDir() : download.folder;
  if (folder.empty()) throw EZorvException("There is no private temporary folder for zorvserver.wget");

  const std::lock_guard lock(request_lock_);
  THttpClientSocket& client = GetHttpClient(download.action, false);
  THttpProgressNotificationProxy relay(Format("Downloading %", LastSegment(address)),
                                       DefaultProgressNotification());
  request.on_progress = std::bind_front(&THttpProgressNotificationProxy::OnProgress, &relay);

  relay.Notification().Update("Trying to get target filename and size", -1, -1);
  const THttpResponse head = RequestOrClientError(
      client,
      {.method = "HEAD", .address = address, .headers = request.header, .keep_alive = request.keep_alive});
  if (head.status >= 400) {
    throw EError(Format("Unable to get target filename and size for URL %: http status %.", download.action,
                        head.status));
  }
  std::string path = JoinPath({folder, TargetName(download.name, head, address)});
  if (FolderExists(path)) throw EZorvException(Format("The target % of zorvserver.wget is a folder", path));
  if (!head.redirections.empty()) request.location = head.redirections.back().to;

  relay.Notification().Update("Start download", -1, -1);
  TWGetOutcome outcome;
  if (request.hasher && !request.hash.empty()) {
    WGet(client, address, path, request, outcome);
  } else {
    const std::string fresh = UnusedNameBeside(path);
    const TScopeExit clean_up([&] { RemoveFile(fresh); });
    WGet(client, address, fresh, request, outcome);
    RenameReplacing(outcome.path, path);
  }
  if (download.folder.empty()) RegisterTempFileForCleanup(path);
  return path;
}

}  // namespace zorv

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
  THttpClientSocketWGet params{.keep_alive = std::chrono::milliseconds(settings_.keep_alive_ms),
                               .resume = !download.hash.empty(),
                               .hasher = HasherForDigest(download.hash),
                               .hash = download.hash,
                               .header = BuildRequestHeaders(address)};
  AddAcceptLanguage(params.header);
  const std::string folder = download.folder.empty() ? GetZorvTempDir() : download.folder;
  if (folder.empty()) throw EZorvException("There is no private temporary folder for zorvserver.wget");

  const std::lock_guard lock(request_lock_);
  THttpClientSocket& client = GetHttpClient(download.action, false);
  THttpProgressNotificationProxy relay(Format("Downloading %", LastSegment(address)),
                                       DefaultProgressNotification());
  params.on_progress = std::bind_front(&THttpProgressNotificationProxy::OnProgress, &relay);

  relay.Notification().Update("Trying to get target filename and size", -1, -1);
  const THttpResponse head = RequestOrClientError(
      client,
      {.method = "HEAD", .address = address, .headers = params.header, .keep_alive = params.keep_alive});
  if (head.status >= 400) {
    throw EError(Format("Unable to get target filename and size for URL %: http status %.", download.action,
                        head.status));
  }
  std::string path = JoinPath({folder, TargetName(download.name, head, address)});
  if (FolderExists(path)) throw EZorvException(Format("The target % of zorvserver.wget is a folder", path));
  if (!head.redirections.empty()) params.location = head.redirections.back().to;

  relay.Notification().Update("Start download", -1, -1);
  if (params.HasDigest()) {
    WGet(client, address, path, params);
  } else {
    const std::string fresh = UnusedNameBeside(path);
    const TScopeExit clean_up([&] { RemoveFile(fresh); });
    RenameReplacing(WGet(client, address, fresh, params), path);
  }
  if (download.folder.empty()) RegisterTempFileForCleanup(path);
  return path;
}

}  // namespace zorv

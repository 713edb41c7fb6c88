#include "base/owners.h"
#include "common/run.h"
#include "crypto/random.h"
#include "net/uri.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "winupdate/client.h"

namespace zorv {
namespace {

constexpr char kCatalogueName[] = "wsusscn2.cab";

std::string FetchDigest(TZorvRepo& repo, const std::string& url) {
  std::string digest = repo.HttpGetFile(url + ".sha1");
  if (digest.size() != 40 || !IsHexDigits(digest))
    throw EError(Format("%.sha1 is not sha1: %", MaskUrlPassword(url), digest));
  return digest;
}

}  // namespace

std::string TZorvWUA::WsusScanCabPath() { return JoinPath({CacheDir(), kCatalogueName}); }

// From the public site with direct downloads, or when the public server's name is anywhere in the
// repository's URL; otherwise from the repository, which publishes its digest beside it.
TZorvWUA::TCatalogueSource TZorvWUA::WsusScanCabSource() {
  const std::string repo_url = Repo()->GetRepoURL(), public_host = PublicDownloadHost();
  if (Params().direct_download || Contains(repo_url, public_host))
    return {Format("http://%/microsoftupdate/v6/wsusscan/%", public_host, kCatalogueName), false};
  return {repo_url.empty() ? "" : JoinUrl({repo_url, kCatalogueName}), true};
}

bool TZorvWUA::WsusScanCabNeedsRefresh() { return CatalogueNeedsRefresh(WsusScanCabSource()); }

bool TZorvWUA::CatalogueNeedsRefresh(const TCatalogueSource& source) {
  if (source.url.empty()) throw EError("Cannot find wsusscn2.cab download url");
  return Repo()->FileIsNewerOrDifferentOnServer(source.url, WsusScanCabPath());
}

std::string TZorvWUA::RefreshWsusScanCab() {
  const TRunScope run(*this);
  const TCatalogueSource source = WsusScanCabSource();
  if (!CatalogueNeedsRefresh(source)) {
    LogStep(sllInfo, "wsusscn2.cab file unchanged");
    return {};
  }
  const std::string path = WsusScanCabPath();
  LogStep(sllInfo, "Downloading wsusscn2.cab file from %", MaskUrlPassword(source.url));

  // The old catalogue stays until the new one has passed every check.
  const std::shared_ptr<TZorvRepo> repo = Repo();
  const std::string downloaded = JoinPath({CacheDir(), "wsusscn2-unchecked.cab"});
  repo->DownloadFile(source.url, downloaded, source.checked ? FetchDigest(*repo, source.url) : "");
  // Under a name of its own, another refresh cannot swap the file once it has been checked.
  const std::string candidate = JoinPath({CacheDir(), Format("wsusscn2-%.cab", RandomUuid())});
  RenameReplacing(downloaded, candidate);
  const TScopeExit discard([&] { RemoveFile(candidate); });
  if (const std::string tool = JoinPath({BaseDir(), "utils", "signtool.exe"}); FileExists(tool)) {
    RunAndWait(Format(R"("%" verify /pa "%")", tool, candidate));
  }
  RenameReplacing(candidate, path);

  std::string date = UtcToLocal(FileAgeUtc(path)).IsoText();
  Store("wsusscn2cab_date", date);
  LogStep(sllInfo, "New wsusscn2.cab date: %", date);
  return date;
}

std::string TZorvWUA::RefreshWsusScanCabSafe() {
  const TRunScope run(*this);
  try {
    return RefreshWsusScanCab();
  } catch (const std::exception& error) {
    if (!FileExists(WsusScanCabPath())) {
      LogStep(sllError, "Unable to get wsusscan cab, aborting. (%)", error.what());
      throw;
    }
    LogStep(sllError, "Unable to refresh wsusscan cab, using old one. (Error: %)", error.what());
    return {};
  }
}

}  // namespace zorv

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

bool TZorvWUA::CatalogueFromPublicSite() {
  return Params().direct_download || Contains(Repo()->GetRepoURL(), PublicDownloadHost());
}

std::string TZorvWUA::GetWsusScanCabUrl() {
  if (CatalogueFromPublicSite())
    return Format("http://%/microsoftupdate/v6/wsusscan/%", PublicDownloadHost(), kCatalogueName);
  const std::string repo_url = Repo()->GetRepoURL();
  return repo_url.empty() ? "" : JoinUrl({repo_url, kCatalogueName});
}

bool TZorvWUA::WsusScanCabNeedsRefresh() {
  const std::string url = GetWsusScanCabUrl();
  if (url.empty()) throw EError("Cannot find wsusscn2.cab download url");
  return Repo()->FileIsNewerOrDifferentOnServer(url, WsusScanCabPath());
}

std::string TZorvWUA::RefreshWsusScanCab() {
  const TRunScope run(*this);
  if (!WsusScanCabNeedsRefresh()) {
    LogStep(sllInfo, "wsusscn2.cab file unchanged");
    return {};
  }
  const std::string url = GetWsusScanCabUrl(), path = WsusScanCabPath();
  LogStep(sllInfo, "Downloading wsusscn2.cab file from %", MaskUrlPassword(url));

  // The old catalogue stays until the new one has passed every check.
  const std::string downloaded = JoinPath({CacheDir(), "wsusscn2-unchecked.cab"});
  Repo()->DownloadFile(url, downloaded, CatalogueFromPublicSite() ? "" : FetchDigest(*Repo(), url));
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

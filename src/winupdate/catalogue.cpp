#include "base/json_text.h"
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
  if (digest.size() == 40 && IsHexDigits(digest)) return digest;
  throw EError(Format("%.sha1 is not sha1: %", MaskUrlPassword(url), QuoteByStart(digest)));
}

}  // namespace

std::string TWuaRun::WsusScanCabPath() const { return JoinPath({cache_dir, kCatalogueName}); }

// From the public site with direct downloads, or when the public server's name is anywhere in the
// repository's URL; otherwise from the repository, which publishes its digest beside it.
TZorvWUA::TCatalogueSource TZorvWUA::WsusScanCabSource(const TWuaRun& run) {
  const std::string repo_url = run.repo->GetRepoURL();
  if (run.params.direct_download || Contains(repo_url, run.public_download_host))
    return {Format("http://%/microsoftupdate/v6/wsusscan/%", run.public_download_host, kCatalogueName),
            false};
  return {repo_url.empty() ? "" : JoinUrl({repo_url, kCatalogueName}), true};
}

bool TZorvWUA::CatalogueNeedsRefresh(const TWuaRun& run, const TCatalogueSource& source) {
  if (source.url.empty()) throw EError("Cannot find wsusscn2.cab download url");
  return run.repo->FileIsNewerOrDifferentOnServer(source.url, run.WsusScanCabPath());
}

std::string TZorvWUA::RefreshWsusScanCab(TWuaRun& run) {
  const TCatalogueSource source = WsusScanCabSource(run);
  if (!CatalogueNeedsRefresh(run, source)) {
    LogStep(sllInfo, "wsusscn2.cab file unchanged");
    return {};
  }
  const std::string path = run.WsusScanCabPath();
  LogStep(sllInfo, "Downloading wsusscn2.cab file from %", MaskUrlPassword(source.url));

  // The old catalogue stays until the new one has passed every check and its date is stored.
  const std::string downloaded = JoinPath({run.cache_dir, "wsusscn2-unchecked.cab"});
  run.repo->DownloadFile(source.url, downloaded, source.checked ? FetchDigest(*run.repo, source.url) : "");
  // Under a name of its own, another refresh cannot swap the file once it has been checked.
  const std::string candidate = JoinPath({run.cache_dir, Format("wsusscn2-%.cab", RandomUuid())});
  RenameReplacing(downloaded, candidate);
  const TScopeExit discard([&] { RemoveFile(candidate); });
  if (const std::string tool = JoinPath({run.base_dir, "utils", "signtool.exe"}); FileExists(tool)) {
    RunAndWait(Format(R"("%" verify /pa "%")", tool, candidate));
  }
  // A rename keeps the time of the last write.
  std::string date = UtcToLocal(FileAgeUtc(candidate)).IsoText();
  run.db.Store("wsusscn2cab_date", date);
  RenameReplacing(candidate, path);
  LogStep(sllInfo, "New wsusscn2.cab date: %", date);
  return date;
}

std::string TZorvWUA::RefreshWsusScanCabSafe(TWuaRun& run) {
  try {
    return RefreshWsusScanCab(run);
  } catch (const std::exception& error) {
    if (!FileExists(run.WsusScanCabPath())) {
      LogStep(sllError, "Unable to get wsusscan cab, aborting. (%)", error.what());
      throw;
    }
    LogStep(sllError, "Unable to refresh wsusscan cab, using old one. (Error: %)", error.what());
    return {};
  }
}

}  // namespace zorv

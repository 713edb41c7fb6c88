#include "base/string_lists.h"
#include "common/names.h"
#include "net/uri.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "winupdate/client.h"
#include "winupdate/records.h"

namespace zorv {
namespace {

constexpr int64_t kLeastFreeSpace = int64_t{2} << 30;

bool IsMsuUrl(const std::string& url) { return EndsWithIgnoreCase(SplitOnce(url, "?").first, ".msu"); }

// With direct downloads, or when the repository's host holds the public server's name (a mirror may have it
// in its path), update files come by their own URLs.
bool UpdateFilesFromPublicSite(const TWuaRun& run) {
  if (run.params.direct_download) return true;
  const std::optional<TUri> uri = TUri::Parse(run.repo->GetRepoURL());
  return uri && Contains(uri->Authority(), run.public_download_host);
}

// It becomes a path in the cache and an argument of DISM.
std::string CheckedFileName(const std::string& url) {
  const std::optional<TUri> uri = TUri::Parse(url);
  const std::string_view path = uri ? uri->Path() : "";
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const auto is_unsafe = [](char c) {
    return c == '\\' || c == ':' || c == '"' || c == '\x7f' || (c != ' ' && IsBlankOrControl(c));
  };
  if (TextInList(name, {"", ".", ".."}) || std::ranges::any_of(name, is_unsafe)) throw EError("Invalid Url");
  return std::string(name);
}

}  // namespace

// The mirror of update files lies beside the product's repository.
bool TZorvWUA::MakeWuaRepoUrl(TZorvRepo&, std::string& url, std::string&) {
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri || (uri->address != "zorv" && !EndsWithIgnoreCase(uri->address, "/zorv"))) return false;
  url = Format("%://%/%wua", uri->scheme, uri->Authority(), uri->address);
  return true;
}

TStrings TZorvWUA::GetUpdateDownloadUrls(const TAgentValue& update, bool with_bundle) {
  const auto override_urls = Events().override_download_urls;
  TStrings urls;
  for (const TAgentValue& content : update.Call("DownloadContents").Items()) {
    const std::string url = content.Text("DownloadUrl");
    if (override_urls || IsAllowedDownloadUrl(url)) StrArrayAppend(urls, url, true);
  }
  if (override_urls) urls = override_urls(UpdateToDoc(update), urls);
  if (!with_bundle) return urls;
  for (const TAgentValue& bundled : update.Call("BundledUpdates").Items()) {
    std::ranges::move(GetUpdateDownloadUrls(bundled, true), std::back_inserter(urls));
  }
  return urls;
}

void TZorvWUA::CheckFreeDiskSpace() {
  const std::optional<std::string> drive = GetEnvironment("SystemDrive");
  for (const TJson& disk : host_->QueryWmi("Win32_LogicalDisk", {"Name", "FreeSpace"})) {
    const int64_t free_space = disk["FreeSpace"].AsInteger().value_or(kLeastFreeSpace);
    if (disk["Name"].AsText() == drive && free_space < kLeastFreeSpace) {
      throw EZorvDiskSpaceError(
          Format("Not enough space left on device %: %", disk["Name"].AsText(), free_space));
    }
  }
}

std::string TZorvWUA::DownloadUpdateFile(const TWuaRun& run, const std::string& url) {
  ZorvwuaLog().Log(sllDebug, "Downloading %", MaskUrlPassword(url));
  const std::string name = CheckedFileName(url);
  const std::string source = UpdateFilesFromPublicSite(run) ? url : name;
  std::string target = JoinPath({run.cache_dir, name});
  LogStep(sllInfo, "Downloading %", MaskUrlPassword(source));
  run.repo->DownloadFile(source, target, HashFromFileName(name));
  ZorvwuaLog().Log(sllDebug, "Downloaded % as %", MaskUrlPassword(url), target);
  return target;
}

void TZorvWUA::DownloadToWuaCache(const TWuaRun& run, const TAgentValue& update, TDownloadResult& result) {
  TStrings files;
  for (const std::string& url : GetUpdateDownloadUrls(update, false)) {
    try {
      const std::string file = DownloadUpdateFile(run, url);
      if (FileExists(file)) {
        files.push_back(file);
        LogStep(sllInfo, "Copying % downloaded files to MS WUA cache", files.size());
      } else {
        LogStep(sllInfo, "Missing file % ", file);
        result.missing.push_back(url);
      }
    } catch (const std::exception& error) {
      result.missing.push_back(url);
      ZorvwuaLog().Log(sllError, "ERROR: error downloading %, reason: %", MaskUrlPassword(url), error.what());
    }
  }
  if (!files.empty()) {
    const TAgentValue collection = host_->CreateAgentObject("Microsoft.Update.StringColl");
    for (const std::string& file : files) collection.Call("Add", {file});
    update.Call("CopyToCache", {collection});
  }
  for (const std::string& file : files) {
    if (!RemoveFile(file)) ZorvwuaLog().Log(sllError, "Unable to delete cached file %", file);
    result.files.push_back(file);
  }
  for (const TAgentValue& bundled : update.Call("BundledUpdates").Items())
    DownloadToWuaCache(run, bundled, result);
}

TDownloadResult TZorvWUA::DownloadWithAgent(const TWuaRun& run, const TAgentValue& update) {
  const TAgentValue downloader = Session(run).Call("CreateUpdateDownloader");
  const TAgentValue collection = host_->CreateAgentObject("Microsoft.Update.UpdateColl");
  collection.Call("Add", {update});
  downloader.Put("Updates", collection);
  TDownloadResult result{.with_agent = true,
                         .agent_failed = downloader.Call("Download").Integer("ResultCode") != orcSucceeded};
  (result.agent_failed ? result.missing : result.files) = GetUpdateDownloadUrls(update, true);
  return result;
}

TDownloadResult TZorvWUA::DownloadFromRepo(const TWuaRun& run, const TAgentValue& update) {
  TDownloadResult result;
  TStrings packages = GetUpdateDownloadUrls(update, true);
  std::erase_if(packages, std::not_fn(IsMsuUrl));
  if (packages.empty()) {
    ZorvwuaLog().Log(sllDebug, "Update % has NO MSU files, using ZorvWget and CopyToCache.",
                     UpdateKey(update));
    DownloadToWuaCache(run, update, result);
    return result;
  }
  ZorvwuaLog().Log(
      sllDebug, "Update % has MSU, download only msu files with ZorvWget and keep msu in local zorv cache.",
      UpdateKey(update));
  for (const std::string& url : packages) {
    try {
      result.files.push_back(DownloadUpdateFile(run, url));
    } catch (const std::exception& error) {
      result.missing.push_back(url);
      ZorvwuaLog().Log(sllError, "ERROR: download failed for %, reason: %", MaskUrlPassword(url),
                       error.what());
    }
  }
  return result;
}

TDownloadResult TZorvWUA::DownloadUpdate(TWuaRun& run, const TAgentValue& update) {
  LogStep(sllInfo, "Download Update %", UpdateKey(update));
  CheckFreeDiskSpace();
  TDownloadResult result =
      run.params.use_downloader ? DownloadWithAgent(run, update) : DownloadFromRepo(run, update);
  run.is_downloaded[UpdateKey(update)] = result.IsComplete();
  return result;
}

}  // namespace zorv

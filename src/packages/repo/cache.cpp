#include "packages/repo/cache.h"

#include <chrono>
#include <set>
#include <thread>

#include "archive/unzip.h"
#include "base/format.h"
#include "base/owners.h"
#include "common/temp_files.h"
#include "crypto/digest.h"
#include "download/progress_meter.h"
#include "packages/package/file_access.h"
#include "platform/find_files.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;

constexpr char kPartSuffix[] = ".part";
constexpr auto kLockTimeout = 1s;
constexpr auto kStalePartAge = 120s;
constexpr auto kSharedDownloadTimeout = 30s;

std::string DigestOrNone(const std::string& path) try {
  return FileHexDigest(THashKind::Sha256, path);
} catch (const ESystemError&) {
  return {};
}

bool RemoveIfAbandoned(const std::string& part) {
  const std::optional<TFileStamp> stamp = TFileStamp::Of(part);
  if (!stamp || NowUtc() - stamp->modified <= kStalePartAge) return false;
  // On Windows a deleted file can keep its name for as long as a hung process has it open.
  const std::string aside = TemporaryNameBeside(part);
  if (!TryRename(part, aside)) return false;
  RemoveFile(aside);
  return true;
}

// The old folder is only moved aside until the new one is in place, so a failure leaves it whole.
bool ReplaceFolder(const std::string& fresh, const std::string& destination) {
  const std::string aside = fresh + ".old";
  const bool moved_aside = FolderExists(destination) && TryRename(destination, aside);
  const bool replaced = TryRename(fresh, destination);
  if (moved_aside) replaced ? RemoveTree(aside) : TryRename(aside, destination);
  return replaced;
}

}  // namespace

std::optional<TFileStamp> TFileStamp::Of(const std::string& path) {
  const std::optional<TFileStatus> status = FileStatus(path);
  if (!status) return std::nullopt;
  return TFileStamp{status->modified, status->size, status->id, status->changed};
}

std::string TRepoCache::GetLocalPackagesFile() const { return JoinPath({root_, kPackagesName}); }
std::string TRepoCache::LockFile() const { return JoinPath({root_, "update.lock"}); }

std::string TRepoCache::GetPackagesContentDir() const {
  if (root_.empty()) throw EError("Repository root path empty");
  return JoinPath({root_, ".PackagesContent"});
}

std::string TRepoCache::GetPackagesIndexFile() const {
  return JoinPath({GetPackagesContentDir(), kPackagesName});
}
std::string TRepoCache::GetIndexCertificatesDir() const { return JoinPath({GetPackagesContentDir(), "ssl"}); }

// While another process downloads the archive, there is a partial file and no new archive yet.
std::optional<TFileStamp> TRepoCache::AwaitArchive(const std::optional<TFileStamp>& outdated) const {
  const std::string archive = GetLocalPackagesFile();
  const auto deadline = steady_clock::now() + kSharedDownloadTimeout;
  while (true) {
    const bool on_its_way = FileExists(archive + kPartSuffix) && steady_clock::now() <= deadline;
    if (const auto stamp = TFileStamp::Of(archive); stamp && stamp != outdated) return stamp;
    if (!on_its_way) return std::nullopt;
    std::this_thread::sleep_for(200ms);
  }
}

// A download also fails because another process is making it; that one's result then serves here too.
void TRepoCache::DownloadOrShare(const std::function<void()>& download) const {
  const std::string part = GetLocalPackagesFile() + kPartSuffix;
  const std::optional<TFileStamp> before = TFileStamp::Of(GetLocalPackagesFile());
  try {
    download();
  } catch (const ETransferStopped&) {
    throw;
  } catch (const EError&) {
    if (RemoveIfAbandoned(part)) return download();
    PauseAtRandom(10ms, 100ms);
    if (!AwaitArchive(before)) throw;
  }
}

TUpdateResult TRepoCache::Unpack() const {
  const std::string archive = GetLocalPackagesFile();
  for (int attempt = 1;; ++attempt) {
    const std::string folder = CreateTemporaryDirectory(root_);
    const TScopeExit remove_folder([&] { RemoveTree(folder); });
    const std::optional<TFileStamp> source = AwaitArchive(std::nullopt);
    try {
      UnzipAllTo(archive, folder);
      SetFileDateUtc(JoinPath({folder, kPackagesName}), source.value_or(TFileStamp()).modified);
    } catch (const EError&) {
      // Another process's download takes the archive away first.
      const bool taken_away = source && TFileStamp::Of(archive) != source;
      if (taken_away && attempt < 3) continue;
      // A damaged one goes, so that the next refresh downloads it again.
      if (!taken_away) RemoveFile(archive);
      throw;
    }
    if (ReplaceFolder(folder, GetPackagesContentDir())) return {true};
    return {false, Format("Unable to rename cached index directory % to %", folder, GetPackagesContentDir())};
  }
}

// Tells whether the archive's bytes have changed.
bool TRepoCache::DownloadArchive(const std::function<void()>& download) const {
  const std::string former_digest = DigestOrNone(GetLocalPackagesFile());
  DownloadOrShare(download);
  return DigestOrNone(GetLocalPackagesFile()) != former_digest;
}

// The lock is taken only when the content needs it, and the content judged again once it is held: another
// process may have unpacked the same archive meanwhile.
TUpdateResult TRepoCache::UnpackUnderLock(const std::function<bool()>& is_current,
                                          std::string_view repo_url) const {
  // Held by whoever unpacks, and removed afterwards.
  std::optional<TLockFile> lock;
  std::string refusal = "Update in progress in another process or thread";
  try {
    lock.emplace(LockFile(), kLockTimeout, 100ms);
  } catch (const ESystemError& error) {
    refusal = error.what();
  }
  if (is_current()) return {true};
  if (lock && lock->IsHeld()) return Unpack();
  return {false, Format("Unable to lock repo dir to unzip Packages when updating repository % : %", repo_url,
                        refusal)};
}

// The content is current when it has the archive's date exactly, not merely a later one; and after a download
// that has changed the archive, only when it is no longer the content from before, since a new archive can
// carry the date of the old one. A failed unpacking then removes the archive, so that the next refresh
// downloads it again rather than take the old content for its own.
TUpdateResult TRepoCache::Refresh(const std::function<void()>& download, std::string_view repo_url) const {
  const std::optional<TFileStamp> former_content = TFileStamp::Of(GetPackagesIndexFile());
  const bool archive_changed = download && DownloadArchive(download);
  const std::optional<TFileStamp> archive = AwaitArchive(std::nullopt);
  const auto has_date_of_archive = [&](const std::optional<TFileStamp>& content) {
    return content && archive && content->modified == archive->modified;
  };
  const auto is_current = [&] {
    const std::optional<TFileStamp> content = TFileStamp::Of(GetPackagesIndexFile());
    return has_date_of_archive(content) && (!archive_changed || content != former_content);
  };
  if (is_current()) return {true, "No need to update"};

  TUpdateResult result = UnpackUnderLock(is_current, repo_url);
  if (!result && has_date_of_archive(former_content)) RemoveFile(GetLocalPackagesFile());
  return result;
}

void TRepoCache::ReadContent(const TContentReader& read) const {
  const std::string path = GetPackagesIndexFile();
  const auto deadline = steady_clock::now() + kLockTimeout;
  while (true) {
    const bool last_try = steady_clock::now() > deadline;
    const std::optional<TFileStamp> stamp = TFileStamp::Of(path);
    try {
      read(stamp, stamp ? FileToString(path) : "");
      const bool in_between = !stamp && TLockFile::IsHeldElsewhere(LockFile());
      if (last_try || (!in_between && TFileStamp::Of(path) == stamp)) return;
    } catch (const ESystemError&) {
      if (last_try || TFileStamp::Of(path) == stamp) throw;
    }
    PauseAtRandom(10ms, 10ms);
  }
}

void TRepoCache::RemovePackagesExcept(const TStrings& names) const {
  // Without the archive this is no cache folder, and its files are not ours.
  if (!FileExists(GetLocalPackagesFile())) return;
  const std::set<std::string, TLessIgnoreCase> kept(names.begin(), names.end());
  for (const std::string& path : FindFiles(root_, "*.zorv")) {
    if (!kept.contains(FileName(path))) RemoveFile(path);
  }
}

}  // namespace zorv

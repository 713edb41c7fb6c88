#include "download/peers/cache_files.h"

#include <numeric>

#include "base/encoding.h"
#include "crypto/random.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr std::string_view kExtension = ".cache";
// No algorithm has this number, so a draft is never served; yet one that a crash has left is cleaned up.
constexpr std::string_view kDraftPrefix = "ff";
constexpr size_t kShortestStem = 2 * (1 + 16);
constexpr std::chrono::hours kAgeOfAbandonedDraft{24};

bool IsCacheName(std::string_view name) {
  const std::string_view stem = WithoutExtension(name);
  return name.ends_with(kExtension) && stem.size() >= kShortestStem && IsHexDigits(stem);
}

// The default folders lie where every user may create folders, as the system's temporary folder does on
// Windows: so they and theirs are made for this account and the administrators alone, and one that somebody
// made first as a link is refused. False for such a link.
bool MakeCacheFolder(const std::string& folder, TAccess access) {
  if (access == TAccess::Default) {
    EnsureFolder(folder);
    return true;
  }
  EnsureFolder(std::string(ParentPath(folder)));
  CreateFolder(folder, access);
  const std::optional<TFileStatus> status = FileStatus(folder, TLinks::Keep);
  return status && status->kind == TFileKind::Folder;
}

TAccess AccessFor(const std::string& setting) {
  return setting == "*" ? TAccess::OwnerAndAdministrators : TAccess::Default;
}

// The folder, or why it cannot be used with its name; neither for one that the settings leave out.
struct TCacheFolder {
  std::string path;
  std::string refusal;
};

TCacheFolder UsableFolder(const std::string& setting, const std::string& default_folder) {
  if (setting.empty()) return {};
  std::string folder = setting == "*" ? default_folder : setting;
  try {
    folder = AbsolutePath(folder);
    if (MakeCacheFolder(folder, AccessFor(setting))) return {folder, ""};
    return {"", folder + ": a link or not a folder"};
  } catch (const EError& error) {  // the system's refusal, or a file in the way
    return {"", Format("%: %", folder, error.what())};
  }
}

std::string DefaultPermFolder() {
  return JoinPath({CommonAppDataFolder(), WithoutExtension(FileName(HostExecutablePath())), "permcache"});
}

int64_t TotalSize(const std::vector<TFolderEntry>& files) {
  return std::accumulate(files.begin(), files.end(), int64_t{0},
                         [](int64_t sum, const TFolderEntry& file) { return sum + file.status.size; });
}

// Raises, with each folder's reason, when neither can be used.
std::pair<std::string, std::string> UsableFolders(const THttpPeerCacheSettings& settings) {
  TCacheFolder temp = UsableFolder(settings.cache_temp_path, SystemTempFolder());
  TCacheFolder perm = UsableFolder(settings.cache_perm_path, DefaultPermFolder());
  if (temp.path.empty() && perm.path.empty()) {
    TStrings refusals;
    for (const TCacheFolder* folder : {&temp, &perm}) {
      if (!folder->refusal.empty()) refusals.push_back(folder->refusal);
    }
    throw EHttpPeerCache(Format("THttpPeerCache.Create: no cache defined%",
                                refusals.empty() ? "" : " (" + StrJoin(refusals, "; ") + ")"));
  }
  return {std::move(temp.path), std::move(perm.path)};
}

}  // namespace

std::string CachedFileName(const THashDigest& digest) {
  return ToHex(static_cast<char>(digest.algo) + digest.bytes).append(kExtension);
}

TCacheFiles::TDraft::TDraft(TCacheFiles& owner, std::string path, std::string destination)
    : owner_(owner),
      path_(std::move(path)),
      destination_(std::move(destination)),
      file_(path_, TOpenMode::CreateNew, TAccess::OwnerAndAdministrators) {}

TCacheFiles::TDraft::~TDraft() {
  const std::lock_guard lock(owner_.mutex_);
  if (owner_.drafts_.erase(path_) > 0) RemoveFile(path_);
}

std::optional<TFile> TCacheFiles::TDraft::Commit() {
  const TFileStatus written = file_.Status();
  file_.Close();
  {
    const std::lock_guard lock(owner_.mutex_);
    RenameReplacing(path_, destination_);
    const int64_t size = owner_.drafts_.extract(path_).mapped();
    if (owner_.temp_total_) *owner_.temp_total_ += size;
  }
  std::optional<TFile> finished = OpenPath(destination_);
  if (finished && !finished->Status().IsSameFileAs(written)) finished.reset();
  return finished;
}

TCacheFiles::TCacheFiles(const THttpPeerCacheSettings& settings, TLogFamily& log)
    : TCacheFiles(settings, log, UsableFolders(settings)) {}

TCacheFiles::TCacheFiles(const THttpPeerCacheSettings& settings, TLogFamily& log,
                         std::pair<std::string, std::string> folders)
    : settings_(settings),
      log_(log),
      temp_folder_(std::move(folders.first)),
      perm_folder_(std::move(folders.second)) {
  DeleteExpired();
  if (!temp_folder_.empty()) ChooseMaximum();
}

void TCacheFiles::ChooseMaximum() {
  temp_maximum_ = int64_t{settings_.cache_temp_max_mb} * (1 << 20);
  const int64_t available = FreeDiskSpace(temp_folder_);
  const int64_t existing = TotalSize(List(temp_folder_));
  log_.Log(sllDebug, "Create: % folder has % available, with % existing cache", temp_folder_,
           SizeToText(available), SizeToText(existing));
  const int64_t quarter = (available + existing) / 4;
  if (settings_.options.Has(pcoCacheTempNoCheckSize) || quarter >= temp_maximum_) return;
  temp_maximum_ = std::max<int64_t>(quarter, 1);  // 0 would lift the limit
  log_.Log(sllDebug, "Create: trim CacheTempMax=%", SizeToText(temp_maximum_));
}

std::string TCacheFiles::PathFor(const THashDigest& digest, bool permanent) const {
  const std::string name = CachedFileName(digest);
  if (!IsPermanent(permanent)) return temp_folder_.empty() ? "" : JoinPath({temp_folder_, name});
  if (!settings_.options.Has(pcoCacheTempSubFolders)) return JoinPath({perm_folder_, name});
  return JoinPath({perm_folder_, name.substr(2, 1), name});
}

int64_t TCacheFiles::MinimumSize(bool permanent) const {
  return IsPermanent(permanent) ? settings_.cache_perm_min_bytes : settings_.cache_temp_min_bytes;
}

std::optional<TFile> TCacheFiles::OpenPath(const std::string& path) {
  // Anybody may add to the system's temporary folder: neither a link there nor a file that another account
  // left there may be served as the cache's copy.
  try {
    const TOpenFolder folder{std::string(ParentPath(path))};
    TFile opened(folder, FileName(path), TOpenMode::Read);
    if (opened.Size() > 0 && opened.IsOwnIn(folder)) return opened;
  } catch (const EError&) {
  }
  return std::nullopt;
}

std::optional<TFile> TCacheFiles::Open(const THashDigest& digest, bool use) const {
  for (const bool permanent : {true, false}) {
    const std::string path = PathFor(digest, permanent);
    std::optional<TFile> file;
    try {
      file = OpenPath(path);
      if (file && use && !IsPermanent(permanent)) SetFileDateUtc(path, NowUtc());
    } catch (const ESystemError& error) {
      log_.Log(sllTrace, "LocalFileName: %", error.what());
    }
    if (file) return file;
  }
  return std::nullopt;
}

std::unique_ptr<TCacheFiles::TDraft> TCacheFiles::Begin(const THashDigest& digest, int64_t size,
                                                        bool permanent) {
  permanent = IsPermanent(permanent);
  const std::string destination = PathFor(digest, permanent);
  const std::lock_guard lock(mutex_);
  if (destination.empty() || (!permanent && !MakeRoom(size))) return nullptr;
  const TAccess access = AccessFor(permanent ? settings_.cache_perm_path : settings_.cache_temp_path);
  if (!MakeCacheFolder(std::string(ParentPath(destination)), access)) return nullptr;
  const std::string path = JoinPath({permanent ? perm_folder_ : temp_folder_,
                                     Format("%%%", kDraftPrefix, ToHex(RandomBytes(16)), kExtension)});
  auto draft = std::make_unique<TDraft>(*this, path, destination);
  drafts_[path] = permanent ? 0 : size;
  return draft;
}

bool TCacheFiles::MakeRoom(int64_t size) {
  if (temp_maximum_ <= 0) return true;
  int64_t room = temp_maximum_ - size;  // for the finished files
  for (const auto& draft : drafts_) room -= draft.second;
  if (room <= 0) {
    if (!temp_total_) temp_total_ = TotalSize(List(temp_folder_));
    return false;
  }
  if (temp_total_ && *temp_total_ < room) return true;
  const std::vector<TFolderEntry> files = List(temp_folder_);
  const int64_t total = TotalSize(files);
  int64_t deleted = 0;
  for (const TFolderEntry& file : files) {
    if (total - deleted < room) break;
    if (RemoveFile(JoinPath({temp_folder_, file.name}))) deleted += file.status.size;
  }
  if (deleted > 0) log_.Log(sllTrace, "OnDownloaded: deleted %", SizeToText(deleted));
  temp_total_ = total - deleted;
  return total - deleted < room;
}

int64_t TCacheFiles::TemporaryTotal() {
  const std::lock_guard lock(mutex_);
  if (!temp_total_) return -1;
  int64_t total = *temp_total_;
  for (const auto& draft : drafts_) total += draft.second;
  return total;
}

bool TCacheFiles::Remove(const THashDigest& digest) {
  const std::lock_guard lock(mutex_);
  temp_total_.reset();
  const bool permanent = RemoveFile(PathFor(digest, true));
  return RemoveFile(PathFor(digest, false)) || permanent;
}

bool TCacheFiles::DeleteExpired() {
  const std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock) return false;
  temp_total_.reset();
  int64_t deleted = 0;
  const auto delete_older = [&](const std::string& folder, std::string_view prefix,
                                std::chrono::minutes age) {
    for (const TFolderEntry& file : List(folder)) {
      if (!file.name.starts_with(prefix) || NowUtc() - file.status.modified <= age) continue;
      if (RemoveFile(JoinPath({folder, file.name}))) deleted += file.status.size;
    }
  };
  const std::chrono::minutes age(settings_.cache_temp_max_min);
  if (age.count() >= 1) delete_older(temp_folder_, "", age);
  delete_older(perm_folder_, kDraftPrefix, kAgeOfAbandonedDraft);
  if (deleted > 0) log_.Log(sllTrace, "OnIdle: deleted %", SizeToText(deleted));
  return true;
}

std::vector<TFolderEntry> TCacheFiles::List(const std::string& folder) const {
  if (!FolderExists(folder)) return {};
  std::vector<TFolderEntry> files = ListFolder(folder);
  std::erase_if(files, [&](const TFolderEntry& file) {
    return file.status.kind != TFileKind::File || !IsCacheName(file.name) ||
           drafts_.contains(JoinPath({folder, file.name}));
  });
  std::ranges::stable_sort(files, {}, [](const TFolderEntry& file) { return file.status.modified; });
  return files;
}

}  // namespace zorv

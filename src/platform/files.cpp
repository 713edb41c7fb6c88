#include "platform/files.h"

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "base/format.h"
#include "base/owners.h"
#include "base/text.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "platform/walk.h"

namespace zorv {
namespace {

bool HasKind(const std::string& path, TFileKind kind, TLinks links = TLinks::Follow) {
  const auto status = FileStatus(path, links);
  return status && status->kind == kind;
}

// Even by what cannot be opened.
bool NameIsTaken(const std::string& path) try {
  const auto named = [&](const TFolderEntry& entry) { return SameText(entry.name, FileName(path)); };
  return std::ranges::any_of(ListFolder(std::string(ParentPath(path))), named);
} catch (const ESystemError&) {
  return false;
}

// Before a file's removal, which Windows refuses while it is open; a failure to close is of no interest then.
void CloseQuietly(TFile& file) { const TFile closed(std::move(file)); }

// Short, so that it fits wherever the destination's own name does.
std::string TemporaryName() {
  std::random_device random;
  return Sprintf("~%08x%08x.tmp", random(), random());
}

}  // namespace

std::string TemporaryNameBeside(const std::string& path) {
  return JoinPath({ParentPath(path), TemporaryName()});
}

std::string TOpenFolder::PathOf(std::string_view name) const {
  return path_.empty() ? std::string(name) : JoinPath({path_, name});
}

TFileReplacement::TFileReplacement(const std::string& destination, TAccess access)
    : TFileReplacement(TOpenFolder::PlaceOf(destination, TLinks::Follow, TOpenFolder::TForeign::Replace),
                       access) {}

TFileReplacement::TFileReplacement(TPlace place, TAccess access)
    : TFileReplacement(std::move(place.folder), std::move(place.name), access) {}

namespace {

// What a file that replaces another is made with: its owner's alone while the old file's permissions are not
// yet handed on, so that nobody reads what is written for a private file before they are.
TAccess FirstAccess(const TOpenFolder& folder, std::string_view name, TAccess access) {
  if (access != TAccess::Default) return access;
  const auto old = folder.StatusOf(name);
  return old && old->kind == TFileKind::File ? TAccess::OwnerOnly : TAccess::Default;
}

}  // namespace

TFileReplacement::TFileReplacement(TOpenFolder folder, std::string name, TAccess access)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      temporary_name_(TemporaryName()),
      file_(folder_, temporary_name_, TOpenMode::CreateNew, FirstAccess(folder_, name_, access)) {
  try {
    if (access == TAccess::Default) CopyPermissions(folder_, name_, file_);
  } catch (...) {
    CloseQuietly(file_);
    folder_.Remove(temporary_name_);
    throw;
  }
}

TFileReplacement::~TFileReplacement() {
  if (!committed_) {
    CloseQuietly(file_);
    folder_.Remove(temporary_name_);
  }
}

void TFileReplacement::Commit(TDurability durability) {
  if (durability == TDurability::Synced) file_.Sync();
  file_.Close();
  folder_.RenameReplacing(temporary_name_, name_);
  committed_ = true;
}

namespace {

// A lock file that this account may only read, such as another account's, is locked through a handle for
// reading, which the system's locks need alone. Nothing while it is on its way out.
std::optional<TFile> OpenLockFile(const std::string& path) {
  // A name that vanishes between the two tries was let go by its holder: try again, a few times.
  for (int round = 0;; ++round) {
    try {
      return TFile::OpenRefusingLinks(path, TOpenMode::Update);
    } catch (const ESystemError&) {
      if (round == 2) throw;
    }
    try {
      return TFile::OpenRefusingLinks(path, TOpenMode::Read);
    } catch (const ESystemError&) {
      if (FileStatus(path, TLinks::Keep)) throw;
      // On Windows a removed file keeps its name, and can be neither opened nor examined, until its holder
      // has closed it.
      if (NameIsTaken(path)) return std::nullopt;
    }
  }
}

// Nothing while another holds the lock, or the file was removed since it was opened here.
std::optional<TFile> TakeLock(const std::string& path) {
  std::optional<TFile> file = OpenLockFile(path);
  if (file && file->TryLock() && file->HasItsName()) return file;
  return std::nullopt;
}

}  // namespace

TLockFile::TLockFile(const std::string& path, std::chrono::milliseconds timeout,
                     std::chrono::milliseconds pause) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!(file_ = TakeLock(path)) && std::chrono::steady_clock::now() < deadline) {
    PauseAtRandom(pause, pause / 2 + std::chrono::milliseconds(1));
  }
}

TLockFile::~TLockFile() {
  if (file_ && file_->HasItsName()) RemoveFile(file_->Path());
}

bool TLockFile::IsHeldElsewhere(const std::string& path) try {
  return !TFile::OpenRefusingLinks(path, TOpenMode::Read).TryLock();
} catch (const ESystemError&) {
  return false;
}

TFile TFile::OpenRefusingLinks(std::string path, TOpenMode mode) {
  return TFile(std::move(path), mode, TAccess::Default, TLinks::Keep);
}

TFile::TFile(std::string path, TOpenMode mode, TAccess access)
    : TFile(std::move(path), mode, access, TLinks::Follow) {}

// The folder that holds the name must be the one that holds the file opened, for its owner to count.
TFile TFile::OpenToPublish(std::string path) {
  TFile file(std::move(path), TOpenMode::Read);
  if (file.Status().names == 1) return file;
  const TPlace place = TOpenFolder::PlaceOf(file.Path());
  const std::optional<TFileStatus> named = place.folder.StatusOf(place.name);
  if (!named || !named->IsSameFileAs(file.Status()) || !file.IsOwnIn(place.folder))
    throw EError(Format("Unable to read %: it is a second name of another account's file", file.Path()));
  return file;
}

bool FileExists(const std::string& path) { return HasKind(path, TFileKind::File); }
bool FolderExists(const std::string& path) { return HasKind(path, TFileKind::Folder); }

std::string FileToString(const std::string& path) {
  TFile file(path, TOpenMode::Read);
  if (std::cmp_greater_equal(file.Size(), std::string().max_size()))
    throw EError("File is too large: " + path);
  // The size is only a first guess: files grow, and those that the kernel makes up report none.
  std::string content(static_cast<size_t>(file.Size()) + 1, '\0');
  size_t size = 0;
  while (const size_t count = file.Read(std::span(content).subspan(size))) {
    size += count;
    if (size == content.size()) content.resize(size + size / 2 + 4096);
  }
  content.resize(size);
  return content;
}

void StringToFile(const std::string& path, std::string_view content, TAccess access) {
  TFileReplacement replacement(path, access);
  replacement.File().Write(content);
  replacement.Commit();
}

void CopyFileReplacing(const std::string& from, const std::string& to,
                       const std::function<void(const std::string& copy)>& check, TDurability durability) {
  TFile source(from, TOpenMode::Read);
  TFileReplacement copy(to);
  std::string block(256 << 10, '\0');
  while (const size_t count = source.Read(block)) copy.File().Write({block.data(), count});
  copy.File().SetModified(source.Status().modified);
  if (check) check(copy.File().Path());
  copy.Commit(durability);
}

void AppendToFile(const std::string& path, std::string_view content) {
  TFile file(path, TOpenMode::Append);
  file.Write(content);
  file.Close();
}

TDateTime FileAgeUtc(const std::string& path) {
  if (const auto status = FileStatus(path)) return status->modified;
  ThrowLastSystemError("Unable to read the date of", path);
}

// Each folder is entered through the one that holds it, so that the tree can be left only through a link, and
// a link is removed, never entered. Only the folder at work is held: going up, its parent is opened again,
// and must be the very folder that was left. A folder that cannot be removed is not entered again.
bool RemoveTree(const std::string& path) try {
  std::optional<TOpenFolder> folder = TOpenFolder::Open(path);
  if (!folder) return RemoveFile(path);
  struct TLevel {
    TFileStatus holder;
    std::string name;
  };
  std::vector<TLevel> above;
  std::set<std::tuple<uint64_t, uint64_t, uint64_t>> kept;
  const auto identity = [](const TFileStatus& status) {
    return std::tuple(status.volume, status.id, status.id_high);
  };
  bool emptied = true;
  for (;;) {
    std::vector<TFolderEntry> entries;
    try {
      entries = folder->List();
    } catch (const ESystemError&) {
      emptied = false;
    }
    std::optional<TOpenFolder> inner;
    for (const TFolderEntry& entry : entries) {
      if (entry.status.kind == TFileKind::Folder) {
        inner = folder->OpenFolder(entry.name);
        if (inner && !kept.contains(identity(inner->Status()))) {
          above.push_back({folder->Status(), entry.name});
          break;
        }
        inner.reset();
      }
      emptied = folder->Remove(entry.name) && emptied;
    }
    if (inner) {
      folder = std::move(inner);
      continue;
    }
    if (above.empty()) break;
    const TFileStatus left = folder->Status();
    std::optional<TOpenFolder> holder = folder->Parent();
    folder.reset();  // Windows removes a folder only once nobody has it open.
    if (!holder || !holder->Status().IsSameFileAs(above.back().holder)) return false;
    folder = std::move(holder);
    if (!folder->Remove(above.back().name)) kept.insert(identity(left));
    above.pop_back();
  }
  folder.reset();
  return emptied && RemoveEmptyFolder(path);
} catch (const ESystemError&) {
  return false;
}

TFile TFile::OpenOwn(std::string path, TOwnMode mode, TAccess access) {
  const TPlace place = TOpenFolder::PlaceOf(path, TLinks::Keep);
  const TOpenMode open = mode == TOwnMode::Append ? TOpenMode::Append : TOpenMode::Update;
  // Three rounds, in case another keeps putting something in the way.
  for (int round = 0;; ++round) {
    try {
      TFile file(place.folder, place.name, open, access);
      if (file.Status().names == 1 && file.IsOwnIn(place.folder)) {
        file.path_ = std::move(path);
        return file;
      }
    } catch (const EError&) {
      if (round == 2) throw;
    }
    if (round == 2)
      throw ERefusedEntry(Format("Unable to open %: it is another account's", path), TRefusal::ForeignLink);
    place.folder.Remove(place.name);
  }
}

// A file made there for a moment tells what owner the volume gives.
bool TFile::IsOwnIn(const TOpenFolder& folder) const {
  return CountsAsOwn(TNameRules::Here(), OwnerOfHandle(handle_, path_), [&]() -> std::string {
    const std::string name = TemporaryName();
    try {
      TFile probe(folder, name, TOpenMode::CreateNew, TAccess::OwnerOnly);
      const TScopeExit remove([&] {
        CloseQuietly(probe);
        folder.Remove(name);
      });
      return OwnerOfHandle(probe.handle_, probe.path_);
    } catch (const EError&) {
      return "";
    }
  });
}

bool TOpenFolder::IsOwnedByThisAccount() const {
  return IsThisAccounts(TNameRules::Here(), OwnerOfHandle(handle_, path_));
}

// Through the folder that holds it, taken by the rule, so that nothing is made where another's link leads.
bool CreateFolder(const std::string& path, TAccess access) {
  const TPlace place = TOpenFolder::PlaceOf(path, TLinks::Keep);
  return place.folder.CreateFolder(place.name, access);
}

void EnsureFolder(const std::string& path) {
  if (path.empty() || FolderExists(path)) return;
  if (const std::string parent(ParentPath(path)); parent != path) EnsureFolder(parent);
  if (!CreateFolder(path) && !FolderExists(path)) {
    throw EError(Format("Unable to create folder %: a file has that name", path));
  }
}

}  // namespace zorv

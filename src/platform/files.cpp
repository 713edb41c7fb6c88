#include "platform/files.h"

#include <algorithm>
#include <random>

#include "base/format.h"
#include "base/text.h"
#include "platform/paths.h"
#include "platform/threads.h"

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

// Each folder is entered through the one that holds it, so that the tree can be left only through a link,
// and a link is removed, never entered. False when something stays.
bool EmptyFolder(const TOpenFolder& folder) {
  std::vector<TFolderEntry> entries;
  try {
    entries = folder.List();
  } catch (const ESystemError&) {
    return false;
  }
  bool emptied = true;
  for (const TFolderEntry& entry : entries) {
    if (entry.status.kind == TFileKind::Folder) {
      if (const std::optional<TOpenFolder> inner = folder.OpenFolder(entry.name))
        emptied = EmptyFolder(*inner) && emptied;
    }
    emptied = folder.Remove(entry.name) && emptied;
  }
  return emptied;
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
    : TFileReplacement(TOpenFolder(std::string(ParentPath(destination))), std::string(FileName(destination)),
                       access) {}

TFileReplacement::TFileReplacement(TOpenFolder folder, std::string name, TAccess access)
    : folder_(std::move(folder)),
      name_(std::move(name)),
      temporary_name_(TemporaryName()),
      file_(folder_, temporary_name_, TOpenMode::CreateNew, access) {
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
  try {
    return TFile::OpenRefusingLinks(path, TOpenMode::Update);
  } catch (const ESystemError&) {
    const auto status = FileStatus(path, TLinks::Keep);
    // On Windows a removed file keeps its name, and can be neither opened nor examined, until its holder has
    // closed it.
    if (!status && NameIsTaken(path)) return std::nullopt;
    // Only a plain file: opening a pipe for reading would wait for a writer.
    if (!status || status->kind != TFileKind::File) throw;
  }
  try {
    return TFile::OpenRefusingLinks(path, TOpenMode::Read);
  } catch (const ESystemError&) {
    if (FileStatus(path, TLinks::Keep)) throw;
    return std::nullopt;  // its holder removed it meanwhile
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

bool RemoveTree(const std::string& path) {
  std::optional<TOpenFolder> folder = TOpenFolder::Open(path);
  if (!folder) return RemoveFile(path);
  const bool emptied = EmptyFolder(*folder);
  folder.reset();  // Windows removes a folder only once nobody has it open.
  return emptied && RemoveEmptyFolder(path);
}

void EnsureFolder(const std::string& path) {
  if (path.empty() || FolderExists(path)) return;
  if (const std::string parent(ParentPath(path)); parent != path) EnsureFolder(parent);
  if (!CreateFolder(path) && !FolderExists(path)) {
    throw EError(Format("Unable to create folder %: a file has that name", path));
  }
}

}  // namespace zorv

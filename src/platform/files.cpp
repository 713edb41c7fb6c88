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

}  // namespace

// Short, so that it fits wherever the destination's own name does.
std::string TemporaryNameBeside(const std::string& path) {
  std::random_device random;
  return JoinPath({ParentPath(path), Sprintf("~%08x%08x.tmp", random(), random())});
}

TFileReplacement::TFileReplacement(std::string destination, TAccess access)
    : destination_(std::move(destination)),
      file_(TemporaryNameBeside(destination_), TOpenMode::CreateNew, access) {
  try {
    if (access == TAccess::Default && FileExists(destination_)) CopyPermissions(destination_, file_.Path());
  } catch (...) {
    RemoveFile(file_.Path());
    throw;
  }
}

TFileReplacement::~TFileReplacement() {
  if (!committed_) RemoveFile(file_.Path());
}

void TFileReplacement::Commit() {
  file_.Sync();
  file_.Close();
  RenameReplacing(file_.Path(), destination_);
  committed_ = true;
}

TLockFile::TLockFile(const std::string& path, std::chrono::milliseconds timeout,
                     std::chrono::milliseconds pause) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (TryTake(path) == TTry::Busy && std::chrono::steady_clock::now() < deadline) {
    PauseAtRandom(pause, pause / 2 + std::chrono::milliseconds(1));
  }
}

TLockFile::~TLockFile() {
  if (file_) RemoveFile(file_->Path());
}

TLockFile::TTry TLockFile::TryTake(const std::string& path) {
  try {
    TFile file(path, TOpenMode::Update);
    if (!file.TryLock()) return TTry::Busy;
    // The former holder may have removed the file since it was opened here.
    if (!file.HasItsName()) return TTry::Busy;
    file_ = std::move(file);
    return TTry::Taken;
  } catch (const ESystemError&) {
    // On Windows a removed file keeps its name, and cannot be opened, until its holder has closed it.
    return NameIsTaken(path) ? TTry::Busy : TTry::Refused;
  }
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
                       const std::function<void(const std::string& copy)>& check) {
  TFile source(from, TOpenMode::Read);
  TFileReplacement copy(to);
  std::string block(256 << 10, '\0');
  while (const size_t count = source.Read(block)) copy.File().Write({block.data(), count});
  copy.File().SetModified(source.Status().modified);
  if (check) check(copy.File().Path());
  copy.Commit();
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

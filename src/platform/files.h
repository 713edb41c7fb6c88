// Files and folders, with 64-bit sizes and times in UTC. Failures raise ESystemError, naming the path.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/date_time.h"
#include "platform/system_error.h"

namespace zorv {

enum class TFileKind { File, Folder, Link, Other };
enum class TLinks { Follow, Keep };

// Who may use a new file or folder: whom the system's defaults admit, or its owner alone.
enum class TAccess { Default, OwnerOnly };

struct TFileStatus {
  TFileKind kind = TFileKind::Other;
  int64_t size = 0;
  TDateTime modified;
  bool is_system = false;  // has the "system" attribute of Windows
  uint64_t id = 0;         // tells it from the other files of its volume; a folder's listing may leave it out
  // When its content, name or attributes last changed, in the system's finest unit: only for comparing. A
  // file system may give a deleted file's id to the next new one, and this tells the two apart.
  uint64_t changed = 0;
};

struct TFolderEntry {
  std::string name;
  TFileStatus status;  // of a link itself
};

enum class TOpenMode {
  Read,
  Update,     // read and write from the start; creates a missing file
  Append,     // every write goes to the end, and it cannot be resized; creates a missing file
  Overwrite,  // creates the file or empties it
  CreateNew,  // fails when anything has that name, even a dangling link
};

// An open, unbuffered file that children do not inherit. Others may read, rename and delete it meanwhile.
class TFile {
 public:
  TFile(std::string path, TOpenMode mode, TAccess access = TAccess::Default);
  TFile(TFile&& other) noexcept
      : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}
  TFile& operator=(TFile other) noexcept {
    std::swap(path_, other.path_);
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~TFile();

  // Both give the count of bytes read, which is 0 only at the end. ReadAt may move the position.
  size_t Read(std::span<char> buffer);
  size_t ReadAt(int64_t position, std::span<char> buffer) const;
  void Write(std::string_view bytes);
  void Seek(int64_t position);
  void Resize(int64_t size);
  TFileStatus Status() const;
  int64_t Size() const { return Status().size; }
  void SetModified(TDateTime time);
  // Waits until the content is on the disk.
  void Sync();
  // False when another TFile, in any process, holds the lock. It lasts until Close, and keeps out only those
  // who ask for it.
  bool TryLock();
  // False once the file was renamed or deleted, even if another has taken its name.
  bool HasItsName() const;
  // Unlike the destructor, reports a write that failed late.
  void Close();

  const std::string& Path() const { return path_; }
  // The descriptor, or the HANDLE on Windows.
  intptr_t Handle() const { return handle_; }

 private:
  static constexpr intptr_t kClosed = -1;

  std::string path_;
  intptr_t handle_ = kClosed;
};

// A random name in the same folder.
std::string TemporaryNameBeside(const std::string& path);

// Writes a file beside its destination and renames it there on Commit, so that readers see the old content
// or the new and a failure loses nothing. Without a Commit, the temporary file is removed.
class TFileReplacement {
 public:
  // With the default access, a file that is replaced hands on its permissions.
  explicit TFileReplacement(std::string destination, TAccess access = TAccess::Default);
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;
  ~TFileReplacement();

  TFile& File() { return file_; }
  void Commit();

 private:
  std::string destination_;
  TFile file_;
  bool committed_ = false;
};

// An exclusive lock, between threads as between processes, on a file of its own that its holder creates and
// removes again. The system drops the locks of a process that ends, so a crash leaves at most the empty file,
// which stands in nobody's way.
class TLockFile {
 public:
  // Tries until the time is up, with pauses of about `pause` between the tries; IsHeld tells whether it took
  // the lock. It gives up at once when the file cannot be created.
  TLockFile(const std::string& path, std::chrono::milliseconds timeout, std::chrono::milliseconds pause);
  TLockFile(const TLockFile&) = delete;
  TLockFile& operator=(const TLockFile&) = delete;
  ~TLockFile();

  bool IsHeld() const { return file_.has_value(); }

 private:
  enum class TTry { Taken, Busy, Refused };
  TTry TryTake(const std::string& path);

  std::optional<TFile> file_;
};

// A folder opened without following a link, whose entries are reached through it and never again through its
// path: renaming a folder on the way, or swapping a link in for it, changes nothing of what it reaches.
class TOpenFolder {
 public:
  // Nothing when the path names no folder, names a link or another reparse point, or cannot be opened.
  static std::optional<TOpenFolder> Open(const std::string& path);
  TOpenFolder(TOpenFolder&& other) noexcept
      : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}
  TOpenFolder& operator=(TOpenFolder other) noexcept {
    std::swap(path_, other.path_);
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~TOpenFolder();

  // One of its entries, by the name that List gives, as Open does.
  std::optional<TOpenFolder> OpenFolder(const std::string& name) const;
  // Sorted by name, without "." and "..".
  std::vector<TFolderEntry> List() const;
  // A file, a link or an empty folder among its entries, never what a link leads to. Never raises.
  bool Remove(const std::string& name) const;

  const std::string& Path() const { return path_; }
  // The descriptor, or the HANDLE on Windows.
  intptr_t Handle() const { return handle_; }

 private:
  static constexpr intptr_t kClosed = -1;

  TOpenFolder(std::string path, intptr_t handle) : path_(std::move(path)), handle_(handle) {}

  std::string path_;
  intptr_t handle_ = kClosed;
};

// Nothing when the path names nothing or cannot be examined.
std::optional<TFileStatus> FileStatus(const std::string& path, TLinks links = TLinks::Follow);
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Whether both paths lead to one existing file.
bool IsSameFile(const std::string& a, const std::string& b);

std::string FileToString(const std::string& path);
// Replaces the file as a whole, through TFileReplacement.
void StringToFile(const std::string& path, std::string_view content, TAccess access = TAccess::Default);
// Copies content and date, through TFileReplacement. `check` sees the whole copy first, and may raise.
void CopyFileReplacing(const std::string& from, const std::string& to,
                       const std::function<void(const std::string& copy)>& check = {});
void AppendToFile(const std::string& path, std::string_view content);

// The time of the last change.
TDateTime FileAgeUtc(const std::string& path);
void SetFileDateUtc(const std::string& path, TDateTime time);

// Gives `to` the permissions of `from`, and its owner where that is allowed.
void CopyPermissions(const std::string& from, const std::string& to);

// Replaces what has the new name, in one step; on Windows in two, while somebody has that file open, where
// the system cannot do it in one (before Windows 10 of 2016, and on some file systems).
void RenameReplacing(const std::string& from, const std::string& to);
// False, changing nothing, when the new name is taken.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// These never raise; true when something was removed. A link is removed, not followed.
bool RemoveFile(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);
// Enters no link, even one that another account swaps in for a folder of the tree while it is at work.
bool RemoveTree(const std::string& path);

// False when the name is taken.
bool CreateFolder(const std::string& path, TAccess access = TAccess::Default);
// Creates the folder and its missing parents.
void EnsureFolder(const std::string& path);

// The bytes that this account may still write to the folder's volume.
int64_t FreeDiskSpace(const std::string& folder);

// Sorted by name, without "." and "..".
std::vector<TFolderEntry> ListFolder(const std::string& path);

}  // namespace zorv

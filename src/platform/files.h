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
// Whether a link in the last place of a path is followed. Either way a link is followed only when the link
// itself belongs to this account or to the system (root; on Windows also SYSTEM and the administrators), and
// so is each link on the way to its target: a link of any other account is never followed.
enum class TLinks { Follow, Keep };

// Who may use a new file or folder: whom the system's defaults admit, its owner alone, or its owner and the
// machine's administrators (whom POSIX admits anyway, as root).
enum class TAccess { Default, OwnerOnly, OwnerAndAdministrators };

struct TFileStatus {
  TFileKind kind = TFileKind::Other;
  int64_t size = 0;
  TDateTime modified;
  bool is_system = false;  // has the "system" attribute of Windows
  uint64_t id = 0;         // tells it from the other files of its volume; a folder's listing may leave it out
  uint64_t names = 1;      // its hard links; a folder's listing may leave them out
  uint64_t id_high = 0;    // the upper half of a 128-bit id, where the volume gives one (ReFS)
  uint64_t volume = 0;     // the volume's number, which a folder's listing may leave out too
  // When its content, name or attributes last changed, in the system's finest unit: only for comparing. A
  // file system may give a deleted file's id to the next new one, and this tells the two apart.
  uint64_t changed = 0;

  // Whether both describe one file, from a file's own status and not from a folder's listing.
  bool IsSameFileAs(const TFileStatus& other) const {
    return volume == other.volume && id == other.id && id_high == other.id_high;
  }
};

struct TFolderEntry {
  std::string name;
  TFileStatus status;  // of a link itself
};

enum class TOpenMode {
  Read,
  Update,          // read and write from the start; creates a missing file
  UpdateExisting,  // read and write from the start; a missing file raises
  Append,          // every write goes to the end, and it cannot be resized; creates a missing file
  Overwrite,       // creates the file or empties it
  CreateNew,       // fails when anything has that name, even a dangling link
};

class TOpenFolder;
struct TPlace;

// A link on the way that the rule of TLinks does not follow: another account's.
class EForeignLink : public ERefusedEntry {
 public:
  EForeignLink(std::string_view path, std::string_view link)
      : ERefusedEntry("Unable to open " + std::string(path) + ": " + std::string(link) +
                          " is a link of another account",
                      TRefusal::ForeignLink) {}
};

// An open, unbuffered file that children do not inherit. Others may read, rename and delete it meanwhile.
// Every open takes the links of the path by the rule of TLinks, never waits (for the other end of a pipe,
// say) and never makes a terminal its own; what is neither a regular file nor, for reading, a folder raises
// at once.
class TFile {
 public:
  TFile(std::string path, TOpenMode mode, TAccess access = TAccess::Default);
  // Refuses a link in the last place of the path rather than follow it, so that nothing is opened, or made,
  // where it leads.
  static TFile OpenRefusingLinks(std::string path, TOpenMode mode);
  // The file of that name in the folder, never through a link: one there raises.
  TFile(const TOpenFolder& folder, std::string_view name, TOpenMode mode, TAccess access = TAccess::Default);
  TFile(TFile&& other) noexcept
      : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}
  TFile& operator=(TFile other) noexcept {
    std::swap(path_, other.path_);
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~TFile();

  // For reading and writing a file in a folder that others may write to: an existing one is kept only when it
  // is a regular file with a single name that counts as this account's (IsOwnIn), opened without following a
  // link; anything else there is removed and the file made anew, with that access. The handle that made it is
  // the one returned.
  // Appending, every write goes to the end, as in TOpenMode::Append.
  enum class TOwnMode { Update, Append };
  static TFile OpenOwn(std::string path, TOwnMode mode = TOwnMode::Update, TAccess access = TAccess::Default);

  // For reading what is then published, such as a package's files into its manifest or archive. A second
  // name of a file that is not this account's raises, since another account may give one to a file that it
  // cannot read itself.
  static TFile OpenToPublish(std::string path);

  // The system's empty device, for the streams of a child that are not wanted: the one open of what is no
  // regular file.
  static TFile NullDevice();

  // Another handle on the same file, for reading (or also for writing, by any mode but Read), with a position
  // of its own. No name is looked up, so it holds even where new files get another owner; where that owner
  // keeps this account from writing, a handle for writing shares this one's position instead.
  TFile Reopen(TOpenMode mode = TOpenMode::Read) const;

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
  // Whether this account owns it, or the folder's volume gives that owner to every new file (a share, a
  // forced owner): in a folder that others may add to, what another account left there is not one's own.
  bool IsOwnIn(const TOpenFolder& folder) const;
  // Unlike the destructor, reports a write that failed late.
  void Close();

  const std::string& Path() const { return path_; }
  // The descriptor, or the HANDLE on Windows.
  intptr_t Handle() const { return handle_; }
  // Hands the descriptor, or the HANDLE, to a caller who closes it.
  intptr_t Release() && { return std::exchange(handle_, kClosed); }

 private:
  static constexpr intptr_t kClosed = -1;

  TFile(std::string path, intptr_t handle) : path_(std::move(path)), handle_(handle) {}
  TFile(std::string path, TOpenMode mode, TAccess access, TLinks links);

  std::string path_;
  intptr_t handle_ = kClosed;
};

// A folder held open. The names below it are taken one at a time, relative to it and without following links,
// so that nobody who may write to these folders can send what is written there elsewhere, not even by
// swapping a link in meanwhile. On Windows it cannot be renamed or removed while it is held.
class TOpenFolder {
 public:
  // The last part of the path may be a link only when links are followed.
  explicit TOpenFolder(std::string path, TLinks links = TLinks::Follow);
  TOpenFolder(TOpenFolder&& other) noexcept
      : path_(std::move(other.path_)), handle_(std::exchange(other.handle_, kClosed)) {}
  TOpenFolder& operator=(TOpenFolder other) noexcept {
    std::swap(path_, other.path_);
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~TOpenFolder();

  // The same folder, held once more.
  TOpenFolder Duplicate() const;
  // The sub-folder of that name, created when missing. A link or a file there raises EError, a failure of
  // the system ESystemError.
  TOpenFolder Child(std::string_view name) const;
  // Of the entry itself, a link included; nothing when there is none.
  std::optional<TFileStatus> StatusOf(std::string_view name) const;
  // Nothing when the path names no folder, names a link, or cannot be opened. Other reparse points, such as
  // cloud placeholders, are folders.
  static std::optional<TOpenFolder> Open(const std::string& path);
  // One of its entries, by the name that List gives, as Open does.
  std::optional<TOpenFolder> OpenFolder(const std::string& name) const;
  // The folder that holds it, opened again, as Open does: after a rename it may be another than before.
  std::optional<TOpenFolder> Parent() const;
  // Of the folder itself.
  TFileStatus Status() const;
  // Sorted by name, without "." and "..".
  std::vector<TFolderEntry> List() const;
  // A file, a link or an empty folder among its entries, never what a link leads to. Never raises; true
  // when something was removed.
  bool Remove(std::string_view name) const;
  // False when the name is taken.
  bool CreateFolder(std::string_view name, TAccess access = TAccess::Default) const;
  // Replaces what has the new name, and keeps both names in this folder.
  void RenameReplacing(std::string_view from, std::string_view to) const;
  // Whether this account owns it (on Windows also when the system or the administrators do, who own what an
  // administrator creates).
  bool IsOwnedByThisAccount() const;

  // Where the path leads by the rule of TLinks: the folder that holds the file, and its name there. That
  // name is no link but where `links` keeps one, or where `foreign` is Replace and the last link is another
  // account's, so that what is made anew replaces that link. A link of another account on the way raises.
  enum class TForeign { Refuse, Replace };
  static TPlace PlaceOf(const std::string& path, TLinks links = TLinks::Follow,
                        TForeign foreign = TForeign::Refuse);

  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view name) const;
  // The descriptor, or the HANDLE on Windows.
  intptr_t Handle() const { return handle_; }

 private:
  static constexpr intptr_t kClosed = -1;

  TOpenFolder(std::string path, intptr_t handle) : path_(std::move(path)), handle_(handle) {}

  std::string path_;
  intptr_t handle_ = kClosed;
};

struct TPlace {
  TOpenFolder folder;
  std::string name;
  // The name is a link of the system's own, such as those of /proc, whose target only the system can reach.
  bool system_link = false;

  std::string Path() const { return folder.PathOf(name); }
};

// A random name in the same folder.
std::string TemporaryNameBeside(const std::string& path);

// A file that can be made again need not wait for the disk: after a crash its name may hold the old content,
// or none.
enum class TDurability { Synced, MayBeLost };

// Writes a file beside its destination and renames it there on Commit, so that readers see the old content
// or the new and a failure loses nothing. Without a Commit, the temporary file is removed.
class TFileReplacement {
 public:
  // With the default access, a regular file that is replaced hands on its owner and permissions. A link of
  // this account or the system's at the destination stays, and what it leads to is replaced, beside itself;
  // another account's link is replaced.
  explicit TFileReplacement(const std::string& destination, TAccess access = TAccess::Default);
  TFileReplacement(TPlace place, TAccess access = TAccess::Default);
  // The file of that name in the folder. A link there is replaced, never followed.
  TFileReplacement(TOpenFolder folder, std::string name, TAccess access = TAccess::Default);
  TFileReplacement(const TFileReplacement&) = delete;
  TFileReplacement& operator=(const TFileReplacement&) = delete;
  ~TFileReplacement();

  TFile& File() { return file_; }
  void Commit(TDurability durability = TDurability::Synced);

 private:
  TOpenFolder folder_;
  std::string name_;
  std::string temporary_name_;
  TFile file_;
  bool committed_ = false;
};

// An exclusive lock, between threads as between processes, on a file of its own that its holder creates and
// removes again. The system drops the locks of a process that ends, so a crash leaves at most the empty file,
// which stands in nobody's way. A lock file that this account may only read locks as well.
class TLockFile {
 public:
  // Tries until the time is up, with pauses of about `pause` between the tries, which let the host's other
  // threads run (RunBlocking); IsHeld tells whether it took the lock. It raises ESystemError at once when the
  // file cannot be made or opened, and refuses a link.
  TLockFile(const std::string& path, std::chrono::milliseconds timeout, std::chrono::milliseconds pause);
  TLockFile(const TLockFile&) = delete;
  TLockFile& operator=(const TLockFile&) = delete;
  // Removes the file only while it has the name still: if somebody deleted it meanwhile, the name may now
  // be another holder's lock.
  ~TLockFile();

  bool IsHeld() const { return file_.has_value(); }

  // Whether somebody holds the lock now, as a try that does not wait tells; the file is neither made nor
  // removed.
  static bool IsHeldElsewhere(const std::string& path);

 private:
  std::optional<TFile> file_;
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
                       const std::function<void(const std::string& copy)>& check = {},
                       TDurability durability = TDurability::Synced);
void AppendToFile(const std::string& path, std::string_view content);

// The time of the last change.
TDateTime FileAgeUtc(const std::string& path);
// Of the file that the path leads to by the rule of TLinks.
void SetFileDateUtc(const std::string& path, TDateTime time);

// Gives the open file the permissions of the regular file of that name in the folder, and its owner where
// that is allowed. Anything else there, a link included, hands on nothing.
void CopyPermissions(const TOpenFolder& folder, std::string_view name, TFile& to);

// Replaces what has the new name, in one step; on Windows in two, while somebody has that file open, where
// the system cannot do it in one (before Windows 10 of 2016, and on some file systems).
void RenameReplacing(const std::string& from, const std::string& to);
// Whether a reader may find the name missing in the middle of RenameReplacing: only where it takes two steps.
bool RenameReplacingMayLeaveNameMissing();
// False, changing nothing, when the new name is taken.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

// These never raise; true when something was removed. A link is removed, not followed.
bool RemoveFile(const std::string& path);
bool RemoveEmptyFolder(const std::string& path);
// Enters no link, even one that another account swaps in for a folder of the tree while it is at work, and
// holds a few descriptors however deep the tree is.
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

#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <deque>

#include "base/format.h"
#include "base/owners.h"
#include "base/text.h"
#include "platform/account.h"
#include "platform/paths.h"
#include "platform/posix/interrupts.h"
#include "platform/walk.h"

namespace zorv {
namespace {

int OpenFlags(TOpenMode mode) {
  switch (mode) {
    case TOpenMode::Read: return O_RDONLY;
    case TOpenMode::Update: return O_RDWR | O_CREAT;
    case TOpenMode::UpdateExisting: return O_RDWR;
    case TOpenMode::Append: return O_WRONLY | O_CREAT | O_APPEND;
    case TOpenMode::Overwrite: return O_RDWR | O_CREAT;  // emptied below
    default: return O_RDWR | O_CREAT | O_EXCL;
  }
}

TFileStatus ToStatus(const struct stat& info) {
  return {.kind = S_ISREG(info.st_mode)   ? TFileKind::File
                  : S_ISDIR(info.st_mode) ? TFileKind::Folder
                  : S_ISLNK(info.st_mode) ? TFileKind::Link
                                          : TFileKind::Other,
          .size = info.st_size,
          .modified = TDateTime::FromUnixSeconds(info.st_mtim.tv_sec) +
                      std::chrono::milliseconds(info.st_mtim.tv_nsec / 1'000'000),
          .id = info.st_ino,
          .names = static_cast<uint64_t>(info.st_nlink),
          .volume = info.st_dev,
          .changed = static_cast<uint64_t>(info.st_ctim.tv_sec) * 1'000'000'000 +
                     static_cast<uint64_t>(info.st_ctim.tv_nsec)};
}

bool SameIdentity(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The access time stays.
std::array<timespec, 2> ToFileTimes(TDateTime modified) {
  return {{{0, UTIME_OMIT}, {modified.UnixSeconds(), modified.Calendar().millisecond * 1'000'000L}}};
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Takes the descriptor. Sorted by name, without "." and "..".
std::vector<TFolderEntry> ReadFolder(int descriptor, const std::string& path) {
  const TOwned<DIR, closedir> folder(descriptor < 0 ? nullptr : fdopendir(descriptor));
  if (!folder) {
    const int error = errno;
    if (descriptor >= 0) close(descriptor);
    errno = error;
    ThrowLastSystemError("Unable to list", path);
  }
  rewinddir(folder.get());
  std::vector<TFolderEntry> entries;
  while (const dirent* entry = (errno = 0, readdir(folder.get()))) {
    if (TextInList(entry->d_name, {".", ".."})) continue;
    struct stat info {};
    if (fstatat(dirfd(folder.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
      entries.push_back({entry->d_name, ToStatus(info)});
    } else if (errno != ENOENT) {
      break;
    }
  }
  if (errno != 0) ThrowLastSystemError("Unable to list", path);
  std::ranges::sort(entries, {}, &TFolderEntry::name);
  return entries;
}

template <class Call>
auto Checked(std::string_view action, const std::string& path, Call call) {
  const auto result = RetryInterrupted(call);
  if (result < 0) ThrowLastSystemError(action, path);
  return result;
}

}  // namespace

namespace {

// An owner of a descriptor while a path is walked.
class TDescriptor {
 public:
  explicit TDescriptor(int handle) : handle_(handle) {}
  TDescriptor(TDescriptor&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}
  TDescriptor& operator=(TDescriptor other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~TDescriptor() {
    if (handle_ >= 0) close(handle_);
  }
  int Get() const { return handle_; }
  int Release() { return std::exchange(handle_, -1); }

 private:
  int handle_;
};

// The system's part of the walk: each entry is looked at through a descriptor of its own, so that what was
// checked is what is followed.
struct TPosixSteps {
  struct TEntry {
    TDescriptor handle;
    struct stat info;
  };
  using TFolder = TDescriptor;

  TFolder Start(const std::string& root, const std::string&) const {
    TDescriptor folder(RetryInterrupted(
        [&] { return open(root.empty() ? "." : root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (folder.Get() < 0) ThrowLastSystemError("Unable to open", root.empty() ? "." : root);
    return folder;
  }
  std::optional<TEntry> Look(const TFolder& folder, const std::string& name, const std::string& path) const {
    TDescriptor entry(RetryInterrupted(
        [&] { return openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }));
    if (entry.Get() < 0 && errno == ENOENT) return std::nullopt;
    if (entry.Get() < 0) ThrowLastSystemError("Unable to open", path);
    struct stat info {};
    Checked("Unable to examine", path, [&] { return fstat(entry.Get(), &info); });
    return TEntry{std::move(entry), info};
  }
  TFileKind KindOf(const TEntry& entry) const { return ToStatus(entry.info).kind; }
  std::string OwnerOf(const TEntry& entry) const { return PosixAccountSid(entry.info.st_uid); }
  // The links of /proc lead to open files, namespaces and the like, which have no name to walk.
  bool IsSystemLink(const TEntry& entry) const {
    struct statfs volume {};
    return fstatfs(entry.handle.Get(), &volume) == 0 && volume.f_type == PROC_SUPER_MAGIC;
  }
  std::string TargetOf(const TEntry& entry, const std::string& link_path) const {
    std::string target(PATH_MAX, '\0');
    const ssize_t size = readlinkat(entry.handle.Get(), "", target.data(), target.size());
    if (size < 0) ThrowLastSystemError("Unable to read the link", link_path);
    target.resize(static_cast<size_t>(size));
    return target;
  }
  TFolder Enter(TEntry&& entry, const std::string&) const { return std::move(entry.handle); }
  TFolder EnterSystemLink(const TFolder& folder, const std::string& name, const std::string& path) const {
    TDescriptor entered(RetryInterrupted(
        [&] { return openat(folder.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (entered.Get() < 0) ThrowLastSystemError("Unable to open", path);
    return entered;
  }
  [[noreturn]] void Fail(const std::string& path, TWalkFailure failure) const {
    throw ESystemError("Unable to open " + path, failure == TWalkFailure::TooManyLinks ? ELOOP
                                                 : failure == TWalkFailure::NotAFolder ? ENOTDIR
                                                                                       : ENOENT);
  }
};

// What a name opened without following it turned out to be: a link that nobody followed was swapped in since
// the walk, and is refused by the one rule's words.
[[noreturn]] void ThrowRefusedLink(int folder, const std::string& name, const std::string& path) {
  const int error = errno;
  struct stat info {};
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
    if (!IsTrustedOwner(TNameRules::Here(), PosixAccountSid(info.st_uid))) throw EForeignLink(path, path);
  }
  errno = error;
  ThrowLastSystemError("Unable to open", path);
}

// Opens the entry without following it or waiting, and refuses what is neither a regular file nor, when
// folders are welcome, a folder. Then its reads and writes wait as usual.
int OpenEntryAt(int folder, const std::string& name, const std::string& path, int flags, mode_t permissions,
                bool system_link = false) {
  TDescriptor entry(RetryInterrupted([&] {
    return openat(folder, name.c_str(),
                  flags | (system_link ? 0 : O_NOFOLLOW) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, permissions);
  }));
  // A pipe that nobody reads, or a socket, when opened for writing.
  if (entry.Get() < 0 && errno == ENXIO) throw ERefusedEntry::Special(path);
  if (entry.Get() < 0 && errno == ELOOP && !system_link) ThrowRefusedLink(folder, name, path);
  if (entry.Get() < 0) ThrowLastSystemError("Unable to open", path);
  struct stat info {};
  Checked("Unable to examine", path, [&] { return fstat(entry.Get(), &info); });
  if (S_ISDIR(info.st_mode))
    throw ERefusedEntry(Format("Unable to open %: it is a folder", path), TRefusal::Folder);
  if (!S_ISREG(info.st_mode)) throw ERefusedEntry::Special(path);
  Checked("Unable to open", path,
          [&] { return fcntl(entry.Get(), F_SETFL, fcntl(entry.Get(), F_GETFL) & ~O_NONBLOCK); });
  return entry.Release();
}

}  // namespace

TNameRules TNameRules::Here() { return Posix(geteuid()); }

std::string OwnerOfHandle(intptr_t handle, const std::string& path) {
  struct stat info {};
  Checked("Unable to examine", path, [&] { return fstat(static_cast<int>(handle), &info); });
  return PosixAccountSid(info.st_uid);
}

TPlace TOpenFolder::PlaceOf(const std::string& path, TLinks links, TForeign foreign) {
  TPosixSteps steps;
  TWalkEnd end = WalkPath(steps, TNameRules::Here(), path, links, foreign);
  return TPlace{TOpenFolder(std::move(end.folder_path), end.folder.Release()), std::move(end.name),
                end.system_link};
}

TFile::TFile(std::string path, TOpenMode mode, TAccess access, TLinks links) : path_(std::move(path)) {
  const mode_t permissions = access == TAccess::Default ? 0666 : 0600;
  const TPlace place = TOpenFolder::PlaceOf(path_, links);
  handle_ = OpenEntryAt(static_cast<int>(place.folder.Handle()), place.name, path_, OpenFlags(mode),
                        permissions, place.system_link);
  // Emptying a file that is empty already would still make ext4 write all that follows at its close.
  TScopeExit close_on_failure([&] { close(handle_); });
  if (mode == TOpenMode::Overwrite && Size() > 0) Resize(0);
  close_on_failure.Dismiss();
}

TFile TFile::NullDevice() {
  return TFile("/dev/null", Checked("Unable to open", "/dev/null",
                                    [&] { return open("/dev/null", O_RDWR | O_NOCTTY | O_CLOEXEC); }));
}

TFile TFile::Reopen(TOpenMode mode) const {
  const std::string own = Format("/proc/self/fd/%", handle_);
  const int flags = mode == TOpenMode::Read ? O_RDONLY : O_RDWR;
  int handle = RetryInterrupted([&] { return open(own.c_str(), flags | O_CLOEXEC); });
  // The open checks the access again, which a volume that gives new files another owner refuses to the
  // account that made the file: the handle that made it serves then, sharing its position.
  if (handle < 0 && (errno == EACCES || errno == EPERM) && (fcntl(handle_, F_GETFL) & O_ACCMODE) == O_RDWR) {
    handle = fcntl(handle_, F_DUPFD_CLOEXEC, 0);
    if (handle >= 0) lseek(handle, 0, SEEK_SET);
  }
  if (handle < 0) ThrowLastSystemError("Unable to open", path_);
  TFile file(path_, handle);
  if (mode == TOpenMode::Overwrite && file.Size() > 0) file.Resize(0);
  return file;
}

TFile::TFile(const TOpenFolder& folder, std::string_view name, TOpenMode mode, TAccess access)
    : path_(folder.PathOf(name)) {
  const mode_t permissions = access == TAccess::Default ? 0666 : 0600;
  handle_ =
      OpenEntryAt(static_cast<int>(folder.Handle()), std::string(name), path_, OpenFlags(mode), permissions);
  TScopeExit close_on_failure([&] { close(handle_); });
  if (mode == TOpenMode::Overwrite && Size() > 0) Resize(0);
  close_on_failure.Dismiss();
}

TFile::~TFile() {
  if (handle_ != kClosed) close(handle_);
}

size_t TFile::Read(std::span<char> buffer) {
  return Checked("Unable to read", path_, [&] { return read(handle_, buffer.data(), buffer.size()); });
}

size_t TFile::ReadAt(int64_t position, std::span<char> buffer) const {
  return Checked("Unable to read", path_,
                 [&] { return pread(handle_, buffer.data(), buffer.size(), position); });
}

void TFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(
        Checked("Unable to write", path_, [&] { return write(handle_, bytes.data(), bytes.size()); }));
  }
}

void TFile::Seek(int64_t position) {
  Checked("Unable to seek in", path_, [&] { return lseek(handle_, position, SEEK_SET); });
}

void TFile::Resize(int64_t size) {
  Checked("Unable to resize", path_, [&] { return ftruncate(handle_, size); });
}

TFileStatus TFile::Status() const {
  struct stat info {};
  Checked("Unable to examine", path_, [&] { return fstat(handle_, &info); });
  return ToStatus(info);
}

void TFile::SetModified(TDateTime time) {
  Checked("Unable to set the date of", path_, [&] { return futimens(handle_, ToFileTimes(time).data()); });
}

void TFile::Sync() {
  Checked("Unable to write", path_, [&] { return fdatasync(handle_); });
}

// A file system that has no locks must still be usable.
bool TFile::TryLock() {
  return flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool TFile::HasItsName() const {
  struct stat own {};
  struct stat named {};
  return fstat(static_cast<int>(handle_), &own) == 0 && stat(path_.c_str(), &named) == 0 &&
         SameIdentity(own, named);
}

void TFile::Close() {
  if (handle_ != kClosed && close(std::exchange(handle_, kClosed)) < 0 && errno != EINTR) {
    ThrowLastSystemError("Unable to write", path_);
  }
}

std::optional<TFileStatus> FileStatus(const std::string& path, TLinks links) {
  struct stat info {};
  if (fstatat(AT_FDCWD, path.c_str(), &info, links == TLinks::Keep ? AT_SYMLINK_NOFOLLOW : 0) < 0)
    return std::nullopt;
  return ToStatus(info);
}

bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && SameIdentity(first, second);
}

void SetFileDateUtc(const std::string& path, TDateTime time) {
  const TPlace place = TOpenFolder::PlaceOf(path);
  Checked("Unable to set the date of", path, [&] {
    return utimensat(static_cast<int>(place.folder.Handle()), place.name.c_str(), ToFileTimes(time).data(),
                     AT_SYMLINK_NOFOLLOW);
  });
}

void CopyPermissions(const TOpenFolder& folder, std::string_view name, TFile& to) {
  struct stat info {};
  const std::string own_name(name);
  if (fstatat(static_cast<int>(folder.Handle()), own_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) < 0) {
    if (errno == ENOENT) return;
    ThrowLastSystemError("Unable to examine", folder.PathOf(name));
  }
  if (!S_ISREG(info.st_mode)) return;
  const int file = static_cast<int>(to.Handle());
  // Only root may give a file away.
  [[maybe_unused]] const int owned = fchown(file, info.st_uid, info.st_gid);
  Checked("Unable to set the permissions of", to.Path(), [&] { return fchmod(file, info.st_mode & 0777); });
}

void RenameReplacing(const std::string& from, const std::string& to) {
  Checked(Format("Unable to rename % to", from), to, [&] { return rename(from.c_str(), to.c_str()); });
}

bool RenameReplacingMayLeaveNameMissing() { return false; }

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  const std::string action = Format("Unable to rename % to", from);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EEXIST) ThrowLastSystemError(action, to);
  return false;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }
bool RemoveEmptyFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

int64_t FreeDiskSpace(const std::string& folder) {
  struct statvfs volume {};
  if (statvfs(folder.c_str(), &volume) != 0) ThrowLastSystemError("Unable to measure", folder);
  return static_cast<int64_t>(volume.f_bavail * volume.f_frsize);
}

bool TOpenFolder::CreateFolder(std::string_view name, TAccess access) const {
  const std::string own_name(name);
  if (mkdirat(static_cast<int>(handle_), own_name.c_str(), access == TAccess::Default ? 0777 : 0700) == 0)
    return true;
  if (errno != EEXIST) ThrowLastSystemError("Unable to create folder", PathOf(name));
  return false;
}

namespace {

// Nothing when the name is no folder, or a link while links are kept.
int OpenFolderAt(int parent, const std::string& name, const std::string& path, TLinks links) {
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (links == TLinks::Keep ? O_NOFOLLOW : 0);
  const int folder =
      RetryInterrupted([&] { return openat(parent, name.empty() ? "." : name.c_str(), flags); });
  if (folder < 0 && (errno == ELOOP || errno == ENOTDIR))
    throw EError(Format("Unable to open folder %: it is a link or a file", path));
  if (folder < 0) ThrowLastSystemError("Unable to open", path);
  return folder;
}

}  // namespace

TOpenFolder::TOpenFolder(std::string path, TLinks links) : path_(std::move(path)) {
  const TPlace place = PlaceOf(path_, links);
  handle_ = OpenFolderAt(static_cast<int>(place.folder.Handle()), place.name, path_, TLinks::Keep);
}

TOpenFolder::~TOpenFolder() {
  if (handle_ != kClosed) close(static_cast<int>(handle_));
}

TOpenFolder TOpenFolder::Duplicate() const {
  return {path_, Checked("Unable to open", path_,
                         [&] { return fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0); })};
}

TOpenFolder TOpenFolder::Child(std::string_view name) const {
  const std::string own_name(name), path = PathOf(name);
  const int folder = static_cast<int>(handle_);
  if (mkdirat(folder, own_name.c_str(), 0777) < 0 && errno != EEXIST)
    ThrowLastSystemError("Unable to create folder", path);
  return {path, OpenFolderAt(folder, own_name, path, TLinks::Keep)};
}

std::optional<TFileStatus> TOpenFolder::StatusOf(std::string_view name) const {
  struct stat info {};
  if (fstatat(static_cast<int>(handle_), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) < 0)
    return std::nullopt;
  return ToStatus(info);
}

void TOpenFolder::RenameReplacing(std::string_view from, std::string_view to) const {
  const int folder = static_cast<int>(handle_);
  Checked(Format("Unable to rename % to", PathOf(from)), PathOf(to),
          [&] { return renameat(folder, std::string(from).c_str(), folder, std::string(to).c_str()); });
}

std::vector<TFolderEntry> ListFolder(const std::string& path) {
  return ReadFolder(RetryInterrupted([&] { return open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }),
                    path);
}

std::optional<TOpenFolder> TOpenFolder::Open(const std::string& path) {
  const int folder = RetryInterrupted([&] { return open(path.c_str(), kFolderFlags); });
  if (folder < 0) return std::nullopt;
  return TOpenFolder(path, folder);
}

std::optional<TOpenFolder> TOpenFolder::OpenFolder(const std::string& name) const {
  const int folder =
      RetryInterrupted([&] { return openat(static_cast<int>(handle_), name.c_str(), kFolderFlags); });
  if (folder < 0) return std::nullopt;
  return TOpenFolder(JoinPath({path_, name}), folder);
}

std::optional<TOpenFolder> TOpenFolder::Parent() const {
  const int folder = RetryInterrupted([&] { return openat(static_cast<int>(handle_), "..", kFolderFlags); });
  if (folder < 0) return std::nullopt;
  return TOpenFolder(std::string(ParentPath(path_)), folder);
}

TFileStatus TOpenFolder::Status() const {
  struct stat info {};
  Checked("Unable to examine", path_, [&] { return fstat(static_cast<int>(handle_), &info); });
  return ToStatus(info);
}

// Reads through a copy, as the listing takes its descriptor.
std::vector<TFolderEntry> TOpenFolder::List() const {
  return ReadFolder(fcntl(static_cast<int>(handle_), F_DUPFD_CLOEXEC, 0), path_);
}

bool TOpenFolder::Remove(std::string_view name) const {
  const int folder = static_cast<int>(handle_);
  const std::string own_name(name);
  return unlinkat(folder, own_name.c_str(), 0) == 0 ||
         (errno == EISDIR && unlinkat(folder, own_name.c_str(), AT_REMOVEDIR) == 0);
}

}  // namespace zorv

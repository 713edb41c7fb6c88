#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "base/format.h"
#include "base/owners.h"
#include "base/text.h"
#include "platform/paths.h"
#include "platform/posix/interrupts.h"

namespace zorv {
namespace {

int OpenFlags(TOpenMode mode) {
  switch (mode) {
    case TOpenMode::Read: return O_RDONLY;
    case TOpenMode::Update: return O_RDWR | O_CREAT;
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

TFile::TFile(std::string path, TOpenMode mode, TAccess access, TLinks links) : path_(std::move(path)) {
  const mode_t permissions = access == TAccess::Default ? 0666 : 0600;
  const int flags = OpenFlags(mode) | O_CLOEXEC | (links == TLinks::Keep ? O_NOFOLLOW : 0);
  handle_ = Checked("Unable to open", path_, [&] { return open(path_.c_str(), flags, permissions); });
  // Emptying a file that is empty already would still make ext4 write all that follows at its close.
  TScopeExit close_on_failure([&] { close(handle_); });
  if (mode == TOpenMode::Overwrite && Size() > 0) Resize(0);
  close_on_failure.Dismiss();
}

TFile TFile::OpenOwn(std::string path) {
  // Three rounds, in case another keeps putting something in the way.
  for (int round = 0; round < 3; ++round) {
    // Without waiting for the other end of a pipe, or making a terminal ours.
    const int kept = RetryInterrupted(
        [&] { return open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC); });
    const int refusal = errno;
    if (kept >= 0) {
      struct stat info {};
      if (fstat(kept, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
          info.st_nlink == 1 && fcntl(kept, F_SETFL, fcntl(kept, F_GETFL) & ~O_NONBLOCK) == 0) {
        return TFile(std::move(path), kept);
      }
      close(kept);
    }
    if (kept >= 0 || refusal != ENOENT) unlink(path.c_str());
    const int made = RetryInterrupted(
        [&] { return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); });
    if (made >= 0) return TFile(std::move(path), made);
    if (errno != EEXIST) break;
  }
  ThrowLastSystemError("Unable to open", path);
}

TFile TFile::Reopen() const {
  const std::string own = Format("/proc/self/fd/%", handle_);
  return TFile(path_,
               Checked("Unable to open", path_, [&] { return open(own.c_str(), O_RDONLY | O_CLOEXEC); }));
}

TFile::TFile(const TOpenFolder& folder, std::string_view name, TOpenMode mode, TAccess access)
    : path_(folder.PathOf(name)) {
  const mode_t permissions = access == TAccess::Default ? 0666 : 0600;
  const std::string own_name(name);
  handle_ = Checked("Unable to open", path_, [&] {
    return openat(static_cast<int>(folder.Handle()), own_name.c_str(),
                  OpenFlags(mode) | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, permissions);
  });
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
  Checked("Unable to set the date of", path,
          [&] { return utimensat(AT_FDCWD, path.c_str(), ToFileTimes(time).data(), 0); });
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

bool CreateFolder(const std::string& path, TAccess access) {
  if (mkdir(path.c_str(), access == TAccess::Default ? 0777 : 0700) == 0) return true;
  if (errno != EEXIST) ThrowLastSystemError("Unable to create folder", path);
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

TOpenFolder::TOpenFolder(std::string path, TLinks links)
    : path_(std::move(path)), handle_(OpenFolderAt(AT_FDCWD, path_, path_, links)) {}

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

bool TOpenFolder::IsOwnedByThisAccount() const {
  struct stat info {};
  Checked("Unable to examine", path_, [&] { return fstat(static_cast<int>(handle_), &info); });
  return info.st_uid == geteuid();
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

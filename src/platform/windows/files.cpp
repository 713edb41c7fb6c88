#include "platform/files.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/format.h"
#include "base/text.h"
#include "platform/account.h"
#include "platform/entry_rules.h"
#include "platform/paths.h"
#include "platform/walk.h"
#include "platform/windows/open_entries.h"

namespace zorv {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Network drives refuse larger single transfers.
constexpr size_t kLargestTransfer = 16 << 20;

void Check(BOOL succeeded, std::string_view action, const std::string& path) {
  if (!succeeded) ThrowLastSystemError(action, path);
}

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

struct TOpenFlags {
  DWORD rights;
  DWORD disposition;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
};

TOpenFlags OpenFlags(TOpenMode mode) {
  switch (mode) {
    case TOpenMode::Read: return {GENERIC_READ, OPEN_EXISTING};
    case TOpenMode::Update: return {GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS};
    case TOpenMode::UpdateExisting: return {GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING};
    case TOpenMode::Append:
      return {(FILE_GENERIC_WRITE & ~FILE_WRITE_DATA) | FILE_READ_ATTRIBUTES, OPEN_ALWAYS};
    case TOpenMode::Overwrite: return {GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS};
    default: return {GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT};
  }
}

// The same, for a name in an open folder.
ULONG RelativeDisposition(TOpenMode mode) {
  switch (mode) {
    case TOpenMode::Read:
    case TOpenMode::UpdateExisting: return FILE_OPEN;
    case TOpenMode::Update:
    case TOpenMode::Append: return FILE_OPEN_IF;
    case TOpenMode::Overwrite: return FILE_OVERWRITE_IF;
    default: return FILE_CREATE;
  }
}

// Opens a file or a folder for anything but its content.
THandle OpenEntry(const std::string& path, DWORD rights, TLinks links = TLinks::Follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == TLinks::Keep ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  return THandle(
      CreateFileW(ToWidePath(path).c_str(), rights, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

// A file's index is only sure to be its own while it is open.
bool LeadsTo(const std::string& path, HANDLE file) {
  const THandle entry = OpenEntry(path, FILE_READ_ATTRIBUTES);
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return entry && GetFileInformationByHandle(entry.Get(), &first) &&
         GetFileInformationByHandle(file, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

TFileStatus ToStatus(DWORD attributes, DWORD reparse_tag, uint64_t size, uint64_t modified) {
  return {.kind = KindOfEntry(attributes, reparse_tag),
          .size = static_cast<int64_t>(size),
          .modified = TDateTime::FromFileTime(modified),
          .is_system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0};
}

template <class Information>
TFileStatus ToStatus(const Information& info, DWORD reparse_tag) {
  return ToStatus(info.dwFileAttributes, reparse_tag, Join(info.nFileSizeHigh, info.nFileSizeLow),
                  Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
}

// A folder's listing gives the reparse tag in place of the size of extended attributes, and the id only in
// some of its classes.
template <class Listed>
TFileStatus ToStatus(const Listed& info) {
  TFileStatus status =
      ToStatus(info.FileAttributes, info.EaSize, info.EndOfFile.QuadPart, info.LastWriteTime.QuadPart);
  if constexpr (requires { info.FileId; }) status.id = static_cast<uint64_t>(info.FileId.QuadPart);
  status.changed = static_cast<uint64_t>(info.ChangeTime.QuadPart);
  return status;
}

// FILE_ID_INFO, which the headers of the build leave out.
constexpr auto kFileIdInfo = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);
struct TFileIdInfo {
  ULONGLONG volume;
  uint64_t id[2];
};

std::optional<TFileStatus> StatusOf(HANDLE handle, TLinks links) {
  if (const DWORD type = GetFileType(handle); type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE)
    return TFileStatus();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return std::nullopt;
  // A reparse point whose tag cannot be read counts as a link, so that nothing is removed through it.
  FILE_ATTRIBUTE_TAG_INFO tag{.ReparseTag = links == TLinks::Keep ? IO_REPARSE_TAG_SYMLINK : 0};
  if (links == TLinks::Keep) GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag);
  TFileStatus status = ToStatus(info, tag.ReparseTag);
  status.id = Join(info.nFileIndexHigh, info.nFileIndexLow);
  status.names = info.nNumberOfLinks;
  status.volume = info.dwVolumeSerialNumber;
  // The 64-bit index is not unique on ReFS; its 128-bit id is, and its lower half is the index on NTFS.
  if (TFileIdInfo full{}; GetFileInformationByHandleEx(handle, kFileIdInfo, &full, sizeof full)) {
    status.id = full.id[0];
    status.id_high = full.id[1];
  }
  if (FILE_BASIC_INFO basic{}; GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
    status.changed = static_cast<uint64_t>(basic.ChangeTime.QuadPart);
  return status;
}

std::string SidText(PSID sid) {
  TLocalMemory<wchar_t> text;
  return ConvertSidToStringSidW(sid, text.Receive()) ? FromWide(text.Get()) : "";
}

// The owner of what a handle with the right to read its security leads to; empty when it cannot be read.
std::string OwnerOf(HANDLE entry) {
  PSID owner = nullptr;
  TLocalMemory<void> descriptor;
  if (GetSecurityInfo(entry, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      descriptor.Receive()) != ERROR_SUCCESS ||
      !owner)
    return "";
  return SidText(owner);
}

// This account, and the owner that it gives to what it creates: for an administrator, that is the group.
std::vector<std::string> ThisAccountsOwners() {
  THandle token;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.Receive()) &&
      (GetLastError() != ERROR_NO_TOKEN ||
       !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))) {
    return {};
  }
  alignas(TOKEN_USER) char user[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  alignas(TOKEN_OWNER) char creator[sizeof(TOKEN_OWNER) + SECURITY_MAX_SID_SIZE];
  DWORD size = 0;
  std::vector<std::string> owners;
  if (GetTokenInformation(token.Get(), TokenUser, user, sizeof user, &size))
    owners.push_back(SidText(reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
  if (GetTokenInformation(token.Get(), TokenOwner, creator, sizeof creator, &size))
    owners.push_back(SidText(reinterpret_cast<TOKEN_OWNER*>(creator)->Owner));
  return owners;
}

// The reparse data of a symbolic link or a junction, which the headers of the build leave out.
struct TReparseData {
  ULONG tag;
  USHORT size;
  USHORT reserved;
  USHORT substitute_offset;
  USHORT substitute_size;
  USHORT print_offset;
  USHORT print_size;
};
constexpr ULONG kRelativeLink = 1;  // SYMLINK_FLAG_RELATIVE

// A link or junction always gives its target; the folder where Wine finds another volume mounted is marked as
// a mount point and gives none, and is that volume's root, which is entered, as a folder is.
bool HasReparseData(HANDLE entry) {
  std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  return DeviceIoControl(entry, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                         static_cast<DWORD>(data.size()), &size, nullptr) ||
         GetLastError() == ERROR_MORE_DATA;
}

// Where the link leads, one step, as Win32 names it: a relative target stays relative to the link's folder.
std::string LinkTarget(HANDLE link, const std::string& path) {
  std::vector<char> data(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD size = 0;
  Check(DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                        static_cast<DWORD>(data.size()), &size, nullptr),
        "Unable to read the link", path);
  TReparseData head{};
  if (size < sizeof head) throw ESystemError("Unable to read the link " + path, ERROR_INVALID_REPARSE_DATA);
  std::memcpy(&head, data.data(), sizeof head);
  ULONG flags = 0;
  size_t names = sizeof head;
  if (head.tag == IO_REPARSE_TAG_SYMLINK) {
    std::memcpy(&flags, data.data() + names, sizeof flags);
    names += sizeof flags;
  } else if (head.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    throw ESystemError("Unable to follow the link " + path, ERROR_CANT_RESOLVE_FILENAME);
  }
  const auto name = [&](USHORT offset, USHORT length) {
    if (names + offset + length > size)
      throw ESystemError("Unable to read the link " + path, ERROR_INVALID_REPARSE_DATA);
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data.data() + names + offset, text.size() * sizeof(wchar_t));
    return FromWide(text);
  };
  const std::string target = name(head.substitute_offset, head.substitute_size);
  return flags & kRelativeLink ? target : WindowsLinkTarget(target);
}

BOOL SetModifiedTime(HANDLE handle, TDateTime time) {
  const FILETIME modified{static_cast<DWORD>(time.FileTime()), static_cast<DWORD>(time.FileTime() >> 32)};
  return SetFileTime(handle, nullptr, nullptr, &modified);
}

size_t ReadSome(HANDLE handle, const std::string& path, std::span<char> buffer, OVERLAPPED* position) {
  DWORD count = 0;
  Check(ReadFile(handle, buffer.data(), std::min(buffer.size(), kLargestTransfer), &count, position) ||
            GetLastError() == ERROR_HANDLE_EOF,
        "Unable to read", path);
  return count;
}

bool Move(const std::string& from, const std::string& to, DWORD flags = 0) {
  return MoveFileExW(ToWidePath(from).c_str(), ToWidePath(to).c_str(), flags | MOVEFILE_WRITE_THROUGH);
}

// The renames that the headers of the build leave out: with flags, which replaces even a file that others
// have open, and both classes of the native call, which alone takes a name relative to a folder's handle.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr auto kRenameInformation = static_cast<FILE_INFORMATION_CLASS>(10);
constexpr auto kRenameInformationEx = static_cast<FILE_INFORMATION_CLASS>(65);
constexpr DWORD kRenameReplacing = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenameLikePosix = 0x2;  // FILE_RENAME_FLAG_POSIX_SEMANTICS
// In the plain class the flags' first byte tells whether to replace.
struct TRenameInfoEx {
  DWORD flags;
  HANDLE root_directory;
  DWORD name_size;  // in bytes
  WCHAR name[1];
};

// A whole path without a folder, else a name in it.
std::vector<char> RenameInfo(DWORD flags, HANDLE folder, const std::wstring& name) {
  std::vector<char> buffer(offsetof(TRenameInfoEx, name) + (name.size() + 1) * sizeof(WCHAR));
  auto* info = reinterpret_cast<TRenameInfoEx*>(buffer.data());
  info->flags = flags;
  info->root_directory = folder;
  info->name_size = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  std::copy(name.begin(), name.end(), info->name);
  return buffer;
}

// Waits for the new name to reach the disk, as MOVEFILE_WRITE_THROUGH does: only through a handle that may
// write, which a source that others hold without sharing writes does not give.
void Flush(HANDLE renamed, bool writable, const std::string& path) {
  if (writable) {
    Check(FlushFileBuffers(renamed), "Unable to write", path);
  } else {
    FlushFileBuffers(renamed);
  }
}

// The rename's source, for writing too where it may: a read-only file, or one that a scanner holds sharing
// reading and deletion but not writing, gives DELETE alone.
template <class Open>
std::pair<THandle, bool> OpenToRename(const Open& open) {
  THandle entry = open(DELETE | FILE_WRITE_DATA);
  if (entry || (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_SHARING_VIOLATION))
    return {std::move(entry), true};
  return {open(DELETE), false};
}

// A read-only target is replaced as well, where the system knows the flag (not before Windows 10 of 2018).
constexpr DWORD kRenameIgnoringReadOnly = 0x40;  // FILE_RENAME_FLAG_IGNORE_READONLY_ATTRIBUTE

template <class Rename>
bool RenameInOneStep(const Rename& rename) {
  return rename(kRenameReplacing | kRenameLikePosix | kRenameIgnoringReadOnly) ||
         (GetLastError() == ERROR_INVALID_PARAMETER && rename(kRenameReplacing | kRenameLikePosix));
}

// Whole paths, for the steps of a rename.
struct TPaths {
  bool Move(const std::string& from, const std::string& to, DWORD flags = 0) const {
    return zorv::Move(from, to, flags);
  }
  bool IsFile(const std::string& path) const { return FileExists(path); }
  // Windows 10 of 2016 and later replace a file in one step even while others have it open, if they share
  // deletion, as all TFile users do. Older systems and some file systems refuse; so do read-only targets.
  bool ReplaceInOneStep(const std::string& from, const std::string& to) const {
    const auto [file, writable] = OpenToRename([&](DWORD rights) { return OpenEntry(from, rights); });
    if (!file) return false;
    const bool renamed = RenameInOneStep([&](DWORD flags) {
      std::vector<char> info = RenameInfo(flags, nullptr, ToWidePath(to));
      return SetFileInformationByHandle(file.Get(), kFileRenameInfoEx, info.data(),
                                        static_cast<DWORD>(info.size())) != FALSE;
    });
    if (!renamed) return false;
    Flush(file.Get(), writable, to);
    return true;
  }
  void Remove(const std::string& path) const { RemoveFile(path); }
};

// The system replaces no file that is open or read-only, but lets one step aside when its users share
// deletion. Where it can, it replaces the open file in one step, so that nobody finds the name missing.
template <class Names>
bool MoveOverOpenFile(const Names& names, const std::string& from, const std::string& to) {
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  if (!names.IsFile(from) || !names.IsFile(to)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (names.ReplaceInOneStep(from, to)) return true;
  const std::string aside = TemporaryNameBeside(to);
  if (!names.Move(to, aside)) return false;
  if (names.Move(from, to)) {
    names.Remove(aside);
    return true;
  }
  const DWORD error = GetLastError();
  names.Move(aside, to);
  SetLastError(error);
  return false;
}

// The paths are for the message.
template <class Names>
void RenameOver(const Names& names, const std::string& from, const std::string& to,
                const std::string& from_path, const std::string& to_path) {
  const std::string action = Format("Unable to rename % to", from_path);
  Check(names.Move(from, to, MOVEFILE_REPLACE_EXISTING) || MoveOverOpenFile(names, from, to), action,
        to_path);
}

// As on POSIX, being read-only does not protect from removal.
bool Remove(const std::string& path, decltype(DeleteFileW) remove) {
  const std::wstring wide = ToWidePath(path);
  if (remove(wide.c_str())) return true;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (remove(wide.c_str())) return true;
  SetFileAttributesW(wide.c_str(), attributes);
  return false;
}

constexpr DWORD kFolderRights = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;

// A folder itself, or a reparse point that stands for no other name, such as a cloud placeholder.
bool IsPlainFolder(HANDLE handle) {
  return StatusOf(handle, TLinks::Keep).value_or(TFileStatus()).kind == TFileKind::Folder;
}

// How an entry is opened through its folder's handle. It is always the entry itself, even a reparse point.
struct TRelativeOpen {
  ACCESS_MASK rights;
  ULONG share = kShareAll;
  ULONG disposition = FILE_OPEN;
  ULONG options = FILE_OPEN_FOR_BACKUP_INTENT;
  PSECURITY_DESCRIPTOR security = nullptr;  // of what it creates; else it inherits from the folder
  ULONG reparse = FILE_OPEN_REPARSE_POINT;  // taken off only for a reparse point that stands for no name
};

// Win32 has no such call. The empty name is the folder itself.
THandle OpenRelative(HANDLE folder, std::wstring name, const TRelativeOpen& open) {
  if (name.size() >= UNICODE_STRING_MAX_CHARS) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return {};
  }
  UNICODE_STRING text{.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                      .MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                      .Buffer = name.data()};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, open.security);
  IO_STATUS_BLOCK status{};
  HANDLE entry = nullptr;
  const NTSTATUS result = NtCreateFile(
      &entry, open.rights | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, open.share,
      open.disposition, open.options | open.reparse | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (result < 0) {
    // As CreateFileW tells it.
    constexpr auto kNameCollision = static_cast<NTSTATUS>(0xC0000035);  // STATUS_OBJECT_NAME_COLLISION
    SetLastError(result == kNameCollision ? ERROR_FILE_EXISTS : RtlNtStatusToDosError(result));
    return {};
  }
  return THandle(entry);
}

// An entry of an open folder, by a name of its own: never the folder itself.
THandle OpenEntryOf(HANDLE folder, const std::string& name, const TRelativeOpen& open) {
  // As Win32 takes the name, so that nothing is made that no Win32 call can reach again.
  const std::optional<std::string> own = Win32Name(name);
  if (!own) {
    SetLastError(ERROR_INVALID_NAME);
    return {};
  }
  return OpenRelative(folder, ToWide(*own), open);
}

// The same file or folder once more, with other rights. No name is looked up.
THandle OpenItself(HANDLE entry, ACCESS_MASK rights) { return OpenRelative(entry, {}, {.rights = rights}); }

// The names of a held folder, for the steps of a rename: each entry is taken through the folder's handle,
// never through a reparse point, and so is the name that it gets, so that what has the folder's path by
// then plays no part.
struct TNamesIn {
  const TOpenFolder& folder;

  HANDLE Held() const { return reinterpret_cast<HANDLE>(folder.Handle()); }
  std::pair<THandle, bool> OpenToRename(const std::string& name) const {
    return zorv::OpenToRename([&](DWORD rights) { return OpenEntryOf(Held(), name, {.rights = rights}); });
  }
  bool Rename(HANDLE entry, const std::string& to, FILE_INFORMATION_CLASS kind, DWORD flags) const {
    const std::optional<std::string> own = Win32Name(to);
    if (!own) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    std::vector<char> info = RenameInfo(flags, Held(), ToWide(*own));
    IO_STATUS_BLOCK status{};
    const NTSTATUS result =
        NtSetInformationFile(entry, &status, info.data(), static_cast<ULONG>(info.size()), kind);
    if (result < 0) SetLastError(RtlNtStatusToDosError(result));
    return result >= 0;
  }
  bool Move(const std::string& from, const std::string& to, DWORD flags = 0) const {
    const THandle entry = OpenToRename(from).first;
    if (!entry || !Rename(entry.Get(), to, kRenameInformation,
                          flags & MOVEFILE_REPLACE_EXISTING ? kRenameReplacing : 0))
      return false;
    // As MOVEFILE_WRITE_THROUGH does, and as silently.
    FlushFileBuffers(entry.Get());
    return true;
  }
  bool IsFile(const std::string& name) const {
    const auto status = folder.StatusOf(name);
    return status && status->kind == TFileKind::File;
  }
  bool ReplaceInOneStep(const std::string& from, const std::string& to) const {
    const auto [entry, writable] = OpenToRename(from);
    if (!entry ||
        !RenameInOneStep([&](DWORD flags) { return Rename(entry.Get(), to, kRenameInformationEx, flags); }))
      return false;
    Flush(entry.Get(), writable, folder.PathOf(to));
    return true;
  }
  void Remove(const std::string& name) const { folder.Remove(name); }
};

// A file of the folder, never through a link. A reparse point that stands for no other name, such as a
// deduplicated or compressed file, is opened once more through its filter, so that its content is read.
THandle OpenFileIn(const TOpenFolder& folder, const std::string& name, TOpenMode mode, TAccess access,
                   const std::string& path) {
  TOpenFlags flags = OpenFlags(mode);
  // Its creator may give a new file its permissions and owner through this handle, whatever has its name
  // by then, and remove it again.
  if (mode == TOpenMode::CreateNew) flags.rights |= WRITE_DAC | WRITE_OWNER | DELETE;
  TSecurity security(access);
  TRelativeOpen open{.rights = flags.rights,
                     .disposition = RelativeDisposition(mode),
                     .options = FILE_NON_DIRECTORY_FILE,
                     .security = security.Attributes()->lpSecurityDescriptor};
  const HANDLE held = Native(folder.Handle());
  THandle file = OpenEntryOf(held, name, open);
  Check(bool(file), "Unable to open", path);
  if (GetFileType(file.Get()) != FILE_TYPE_DISK) throw ERefusedEntry::Special(path);
  BY_HANDLE_FILE_INFORMATION info{};
  const auto status = StatusOf(file.Get(), TLinks::Keep);
  if (!status || status->kind != TFileKind::File || !GetFileInformationByHandle(file.Get(), &info))
    throw ERefusedEntry(Format("Unable to open %: it is a link or a folder", path), TRefusal::Folder);
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return file;
  open.disposition = FILE_OPEN;
  open.reparse = 0;
  THandle filtered = OpenEntryOf(held, name, open);
  Check(bool(filtered), "Unable to open", path);
  BY_HANDLE_FILE_INFORMATION again{};
  // A link swapped in between the two is not followed.
  if (!GetFileInformationByHandle(filtered.Get(), &again) || again.nFileIndexHigh != info.nFileIndexHigh ||
      again.nFileIndexLow != info.nFileIndexLow || again.dwVolumeSerialNumber != info.dwVolumeSerialNumber)
    throw ERefusedEntry(Format("Unable to open %: it was replaced meanwhile", path), TRefusal::ForeignLink);
  return filtered;
}

BOOL SetDeletion(HANDLE entry) {
  FILE_DISPOSITION_INFO disposition{.DeleteFile = TRUE};
  return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition);
}

// The removal that takes the name away at once, even while others have the file open, which the headers of
// the build leave out: FileDispositionInformationEx with DELETE, POSIX_SEMANTICS and
// IGNORE_READONLY_ATTRIBUTE.
constexpr auto kDispositionInformationEx = static_cast<FILE_INFORMATION_CLASS>(64);
constexpr ULONG kDeleteLikePosix = 0x1 | 0x2;
constexpr ULONG kIgnoringReadOnly = 0x10;  // not known before Windows 10 of 2018

bool DeleteOnLastClose(HANDLE entry) {
  if (SetDeletion(entry)) return true;
  FILE_BASIC_INFO basic{};
  if (GetLastError() != ERROR_ACCESS_DENIED ||
      !GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return false;
  }
  // Times of 0 stay as they are, and so do attributes of 0.
  constexpr DWORD kSettable = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_TEMPORARY;
  const DWORD kept = basic.FileAttributes & kSettable;
  FILE_BASIC_INFO writable{.FileAttributes = kept ? kept : FILE_ATTRIBUTE_NORMAL};
  if (!SetFileInformationByHandle(entry, FileBasicInfo, &writable, sizeof writable)) return false;
  if (SetDeletion(entry)) return true;
  FILE_BASIC_INFO restored{.FileAttributes = basic.FileAttributes & (kSettable | FILE_ATTRIBUTE_READONLY)};
  SetFileInformationByHandle(entry, FileBasicInfo, &restored, sizeof restored);
  return false;
}

// Both classes of a listing: the first call restarts at the folder's start, the others go on.
// Nothing when it fails, with the system's error.
template <class Information>
std::optional<std::vector<TFolderEntry>> ReadListing(HANDLE folder, FILE_INFO_BY_HANDLE_CLASS restart,
                                                     FILE_INFO_BY_HANDLE_CLASS next) {
  std::vector<TFolderEntry> entries;
  std::vector<LONGLONG> buffer((64 << 10) / sizeof(LONGLONG));
  const DWORD size = static_cast<DWORD>(buffer.size() * sizeof(LONGLONG));
  for (auto kind = restart; GetFileInformationByHandleEx(folder, kind, buffer.data(), size); kind = next) {
    for (const char* at = reinterpret_cast<const char*>(buffer.data());;) {
      const auto& info = *reinterpret_cast<const Information*>(at);
      std::string name = FromWide({info.FileName, info.FileNameLength / sizeof(WCHAR)});
      if (!TextInList(name, {".", ".."})) entries.push_back({std::move(name), ToStatus(info)});
      if (info.NextEntryOffset == 0) break;
      at += info.NextEntryOffset;
    }
  }
  // The root of an empty volume has no entry at all, not even ".".
  if (GetLastError() != ERROR_NO_MORE_FILES && !(GetLastError() == ERROR_FILE_NOT_FOUND && entries.empty()))
    return std::nullopt;
  return entries;
}

}  // namespace

bool DeleteOpenEntry(HANDLE entry, TDeletion deletion) {
  if (deletion == TDeletion::OnLastClose) return DeleteOnLastClose(entry);
  const auto remove = [&](ULONG disposition) {
    IO_STATUS_BLOCK status{};
    const NTSTATUS result =
        NtSetInformationFile(entry, &status, &disposition, sizeof disposition, kDispositionInformationEx);
    if (result < 0) SetLastError(RtlNtStatusToDosError(result));
    return result >= 0;
  };
  return remove(kDeleteLikePosix | kIgnoringReadOnly) ||
         (GetLastError() == ERROR_INVALID_PARAMETER && remove(kDeleteLikePosix));
}

// Where the at-once removal lacks the read-only flag, a read-only file is refused it, and goes on the last
// close.
bool DeleteOpenEntry(HANDLE entry) {
  return DeleteOpenEntry(entry, TDeletion::AtOnce) ||
         ((LacksInformationClass(GetLastError()) || GetLastError() == ERROR_ACCESS_DENIED) &&
          DeleteOpenEntry(entry, TDeletion::OnLastClose));
}

std::vector<TFolderEntry> ListOpenFolder(HANDLE folder, const std::string& path, TListing listing) {
  std::optional<std::vector<TFolderEntry>> entries =
      listing == TListing::WithIds
          ? ReadListing<FILE_ID_BOTH_DIR_INFO>(folder, FileIdBothDirectoryRestartInfo,
                                               FileIdBothDirectoryInfo)
          : ReadListing<FILE_FULL_DIR_INFO>(folder, FileFullDirectoryRestartInfo, FileFullDirectoryInfo);
  if (!entries) ThrowLastSystemError("Unable to list", path);
  std::ranges::sort(*entries, {}, &TFolderEntry::name);
  return std::move(*entries);
}

TFile::TFile(std::string path, TOpenMode mode, TAccess access, TLinks links) : path_(std::move(path)) {
  const TPlace place = TOpenFolder::PlaceOf(path_, links);
  handle_ = reinterpret_cast<intptr_t>(OpenFileIn(place.folder, place.name, mode, access, path_).Release());
}

TFile TFile::NullDevice() {
  const HANDLE device =
      CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  Check(device != INVALID_HANDLE_VALUE, "Unable to open", "NUL");
  return TFile("NUL", reinterpret_cast<intptr_t>(device));
}

TFile TFile::Reopen(TOpenMode mode) const {
  const DWORD rights = mode == TOpenMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const HANDLE other = ReOpenFile(Native(handle_), rights, kShareAll, 0);
  Check(other != INVALID_HANDLE_VALUE, "Unable to open", path_);
  TFile file(path_, reinterpret_cast<intptr_t>(other));
  if (mode == TOpenMode::Overwrite && file.Size() > 0) file.Resize(0);
  return file;
}

TFile::TFile(const TOpenFolder& folder, std::string_view name, TOpenMode mode, TAccess access)
    : path_(folder.PathOf(name)) {
  handle_ = reinterpret_cast<intptr_t>(OpenFileIn(folder, std::string(name), mode, access, path_).Release());
}

TFile::~TFile() {
  if (handle_ != kClosed) CloseHandle(Native(handle_));
}

size_t TFile::Read(std::span<char> buffer) { return ReadSome(Native(handle_), path_, buffer, nullptr); }

size_t TFile::ReadAt(int64_t position, std::span<char> buffer) const {
  // Some negative positions have a meaning of their own to the system.
  if (position < 0) throw ESystemError("Unable to read " + path_, ERROR_NEGATIVE_SEEK);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(position >> 32);
  return ReadSome(Native(handle_), path_, buffer, &at);
}

void TFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD count = 0;
    Check(WriteFile(Native(handle_), bytes.data(), std::min(bytes.size(), kLargestTransfer), &count, nullptr),
          "Unable to write", path_);
    bytes.remove_prefix(count);
  }
}

void TFile::Seek(int64_t position) {
  Check(SetFilePointerEx(Native(handle_), {.QuadPart = position}, nullptr, FILE_BEGIN), "Unable to seek in",
        path_);
}

void TFile::Resize(int64_t size) {
  FILE_END_OF_FILE_INFO end{{.QuadPart = size}};
  Check(SetFileInformationByHandle(Native(handle_), FileEndOfFileInfo, &end, sizeof end), "Unable to resize",
        path_);
}

TFileStatus TFile::Status() const {
  if (const auto status = StatusOf(Native(handle_), TLinks::Follow)) return *status;
  ThrowLastSystemError("Unable to examine", path_);
}

void TFile::SetModified(TDateTime time) {
  Check(SetModifiedTime(Native(handle_), time), "Unable to set the date of", path_);
}

void TFile::Sync() { Check(FlushFileBuffers(Native(handle_)), "Unable to write", path_); }

// Locked bytes cannot be read by others, so the lock lies far beyond any content.
bool TFile::TryLock() {
  OVERLAPPED position{};
  position.OffsetHigh = 0x7FFFFFFE;
  return LockFileEx(Native(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &position) ||
         GetLastError() != ERROR_LOCK_VIOLATION;
}

bool TFile::HasItsName() const { return LeadsTo(path_, Native(handle_)); }

void TFile::Close() {
  if (handle_ != kClosed)
    Check(CloseHandle(Native(std::exchange(handle_, kClosed))), "Unable to write", path_);
}

std::optional<TFileStatus> FileStatus(const std::string& path, TLinks links) {
  const THandle entry = OpenEntry(path, FILE_READ_ATTRIBUTES, links);
  return entry ? StatusOf(entry.Get(), links) : std::nullopt;
}

bool IsSameFile(const std::string& a, const std::string& b) {
  const THandle first = OpenEntry(a, FILE_READ_ATTRIBUTES);
  return first && LeadsTo(b, first.Get());
}

void SetFileDateUtc(const std::string& path, TDateTime time) {
  const TPlace place = TOpenFolder::PlaceOf(path);
  const HANDLE folder = Native(place.folder.Handle());
  const THandle entry = place.name == "."
                            ? OpenItself(folder, FILE_WRITE_ATTRIBUTES)
                            : OpenEntryOf(folder, place.name, {.rights = FILE_WRITE_ATTRIBUTES});
  Check(entry && SetModifiedTime(entry.Get(), time), "Unable to set the date of", path);
}

void CopyPermissions(const TOpenFolder& folder, std::string_view name, TFile& to) {
  const std::string path = folder.PathOf(name);
  const THandle from = OpenEntryOf(Native(folder.Handle()), std::string(name),
                                   {.rights = READ_CONTROL | FILE_READ_ATTRIBUTES});
  if (!from && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)) return;
  Check(bool(from), "Unable to examine", path);
  const auto status = StatusOf(from.Get(), TLinks::Keep);
  if (!status || status->kind != TFileKind::File) return;

  PSID owner = nullptr;
  ACL* rights = nullptr;
  TLocalMemory<void> descriptor;
  DWORD error =
      GetSecurityInfo(from.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &rights, nullptr, descriptor.Receive());
  // Some file systems, such as FAT, keep no permissions.
  if (error == ERROR_NOT_SUPPORTED || (error == ERROR_SUCCESS && !rights)) return;
  if (error != ERROR_SUCCESS) throw ESystemError("Unable to examine " + path, error);

  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor.Get(), &control, &revision);
  const DWORD inheritance = control & SE_DACL_PROTECTED ? PROTECTED_DACL_SECURITY_INFORMATION
                                                        : UNPROTECTED_DACL_SECURITY_INFORMATION;
  // Through the file that was created here, whatever has its name by now.
  const HANDLE target = Native(to.Handle());
  error = SetSecurityInfo(target, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | inheritance, nullptr, nullptr,
                          rights, nullptr);
  if (error != ERROR_SUCCESS) throw ESystemError("Unable to set the permissions of " + to.Path(), error);
  // Giving a file away takes a privilege.
  SetSecurityInfo(target, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr, nullptr);
}

void RenameReplacing(const std::string& from, const std::string& to) {
  RenameOver(TPaths(), from, to, from, to);
}

// Only where the one-step replacement of an open file is refused, though no reader can tell.
bool RenameReplacingMayLeaveNameMissing() { return true; }

bool RenameWithoutReplacing(const std::string& from, const std::string& to) {
  const std::string action = Format("Unable to rename % to", from);
  if (Move(from, to)) return true;
  Check(GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS, action, to);
  return false;
}

bool RemoveFile(const std::string& path) {
  if (Remove(path, DeleteFileW)) return true;
  // A link to a folder is itself a folder.
  const auto status = FileStatus(path, TLinks::Keep);
  return status && status->kind == TFileKind::Link && RemoveEmptyFolder(path);
}

bool RemoveEmptyFolder(const std::string& path) { return Remove(path, RemoveDirectoryW); }

int64_t FreeDiskSpace(const std::string& folder) {
  ULARGE_INTEGER available{};
  Check(GetDiskFreeSpaceExW(ToWidePath(WithTrailingSeparator(folder)).c_str(), &available, nullptr, nullptr),
        "Unable to measure", folder);
  return static_cast<int64_t>(available.QuadPart);
}

bool TOpenFolder::CreateFolder(std::string_view name, TAccess access) const {
  TSecurity security(access);
  const THandle made = OpenEntryOf(Native(handle_), std::string(name),
                                   {.rights = FILE_READ_ATTRIBUTES,
                                    .disposition = FILE_CREATE,
                                    .options = FILE_DIRECTORY_FILE,
                                    .security = security.Attributes()->lpSecurityDescriptor});
  if (made) return true;
  Check(GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS || name == ".",
        "Unable to create folder", PathOf(name));
  return false;
}

namespace {

// Others may read and write in a folder that is held, but not rename it nor remove it.
constexpr DWORD kShareButDeletion = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A hold needs one right of the reading kind, without which sharing does not apply: passing through is all
// that some drop folders grant, such as the system's temporary folder, and listing all that others do. The
// system grants all rights asked for or none, so the others are asked for where they are needed.
template <class Open>
THandle HoldFolder(const Open& open) {
  THandle folder;
  for (const DWORD right : {FILE_TRAVERSE, FILE_LIST_DIRECTORY}) {
    folder = open(right | FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    if (folder || GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  return folder;
}

// A path that is relative to the current folder stays so, as its messages do; one relative to a drive's
// current folder or root, or that leaves the current folder, is made whole first, as Win32 makes it.
std::string WalkablePath(const std::string& path) {
  const TPathParts parts = SplitPath(TNameRules::Here(), path);
  const bool whole =
      !parts.root.empty() && parts.root != "\\" && !(parts.root.size() == 2 && parts.root[1] == ':');
  if (whole || (parts.root.empty() && (parts.names.empty() || parts.names.front() != ".."))) return path;
  return AbsolutePath(path);
}

// The system's part of the walk: each entry is looked at through a handle of its own, never through a
// reparse point, so that what was checked is what is followed.
struct TWindowsSteps {
  struct TEntry {
    THandle handle;
    TFileKind kind;
  };
  using TFolder = THandle;

  TFolder Start(const std::string& root, const std::string& path) const {
    const std::wstring wide = ToWidePath(root.empty() ? "." : root);
    THandle folder = HoldFolder([&](DWORD rights) {
      return THandle(CreateFileW(wide.c_str(), rights, kShareButDeletion, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    });
    Check(bool(folder), "Unable to open", path);
    return folder;
  }
  std::optional<TEntry> Look(const TFolder& folder, const std::string& name, const std::string& path) const {
    // The owner is read only of a link, and some folders on the way grant no more than their attributes.
    THandle entry = OpenRelative(folder.Get(), ToWide(name), {.rights = FILE_READ_ATTRIBUTES | READ_CONTROL});
    if (!entry && GetLastError() == ERROR_ACCESS_DENIED)
      entry = OpenRelative(folder.Get(), ToWide(name), {.rights = FILE_READ_ATTRIBUTES});
    // A name that no file can have, such as SQLite's ":memory:", names none.
    if (!entry && (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ||
                   GetLastError() == ERROR_INVALID_NAME))
      return std::nullopt;
    Check(bool(entry), "Unable to open", path);
    const auto status = StatusOf(entry.Get(), TLinks::Keep);
    if (!status) ThrowLastSystemError("Unable to examine", path);
    return TEntry{std::move(entry), status->kind == TFileKind::Link && !HasReparseData(entry.Get())
                                        ? TFileKind::Folder
                                        : status->kind};
  }
  TFileKind KindOf(const TEntry& entry) const { return entry.kind; }
  std::string OwnerOf(const TEntry& entry) const { return zorv::OwnerOf(entry.handle.Get()); }
  bool IsSystemLink(const TEntry&) const { return false; }
  std::string TargetOf(const TEntry& entry, const std::string& link_path) const {
    return LinkTarget(entry.handle.Get(), link_path);
  }
  TFolder Enter(TEntry&& entry, const std::string& folder_path) const {
    THandle folder = HoldFolder([&](DWORD rights) {
      return OpenRelative(entry.handle.Get(), {},
                          {.rights = rights, .share = kShareButDeletion, .options = FILE_DIRECTORY_FILE});
    });
    Check(bool(folder), "Unable to open", folder_path);
    return folder;
  }
  TFolder EnterSystemLink(const TFolder&, const std::string&, const std::string& path) const {
    Fail(path, TWalkFailure::NotAFolder);
  }
  [[noreturn]] void Fail(const std::string& path, TWalkFailure failure) const {
    throw ESystemError("Unable to open " + path,
                       failure == TWalkFailure::TooManyLinks ? ERROR_CANT_RESOLVE_FILENAME
                       : failure == TWalkFailure::NotAFolder ? ERROR_DIRECTORY
                                                             : ERROR_PATH_NOT_FOUND);
  }
};

}  // namespace

TPlace TOpenFolder::PlaceOf(const std::string& path, TLinks links, TForeign foreign) {
  TWindowsSteps steps;
  TWalkEnd end = WalkPath(steps, TNameRules::Here(), WalkablePath(path), links, foreign);
  return TPlace{TOpenFolder(std::move(end.folder_path), reinterpret_cast<intptr_t>(end.folder.Release())),
                std::move(end.name)};
}

// Below a held folder a name is taken through the folder's handle, without following a reparse point, and the
// folder held cannot be renamed meanwhile.
TOpenFolder::TOpenFolder(std::string path, TLinks links) : path_(std::move(path)) {
  TPlace place = PlaceOf(path_, links);
  if (place.name == ".") {
    handle_ = std::exchange(place.folder.handle_, kClosed);
    return;
  }
  THandle folder = HoldFolder([&](DWORD rights) {
    return OpenEntryOf(Native(place.folder.Handle()), place.name,
                       {.rights = rights, .share = kShareButDeletion, .options = FILE_DIRECTORY_FILE});
  });
  if (!folder && GetLastError() != ERROR_DIRECTORY) ThrowLastSystemError("Unable to open", path_);
  if (!folder || zorv::StatusOf(folder.Get(), TLinks::Keep).value_or(TFileStatus()).kind != TFileKind::Folder)
    throw EError(Format("Unable to open folder %: it is a link or a file", path_));
  handle_ = reinterpret_cast<intptr_t>(folder.Release());
}

TOpenFolder::~TOpenFolder() {
  if (handle_ != kClosed) CloseHandle(Native(handle_));
}

TOpenFolder TOpenFolder::Duplicate() const {
  HANDLE copy = nullptr;
  Check(DuplicateHandle(GetCurrentProcess(), Native(handle_), GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS),
        "Unable to open", path_);
  return {path_, reinterpret_cast<intptr_t>(copy)};
}

// Made and opened through this folder's handle: a junction that another sets on a folder of the path since it
// was made leads nothing elsewhere.
TOpenFolder TOpenFolder::Child(std::string_view name) const {
  std::string path = PathOf(name);
  THandle child = HoldFolder([&](DWORD rights) {
    return OpenEntryOf(Native(handle_), std::string(name),
                       {.rights = rights,
                        .share = kShareButDeletion,
                        .disposition = FILE_OPEN_IF,
                        .options = FILE_DIRECTORY_FILE});
  });
  if (!child && GetLastError() != ERROR_DIRECTORY) ThrowLastSystemError("Unable to create folder", path);
  if (!child || zorv::StatusOf(child.Get(), TLinks::Keep).value_or(TFileStatus()).kind != TFileKind::Folder)
    throw EError(Format("Unable to open folder %: it is a link or a file", path));
  return {std::move(path), reinterpret_cast<intptr_t>(child.Release())};
}

std::optional<TFileStatus> TOpenFolder::StatusOf(std::string_view name) const {
  const THandle entry = OpenEntryOf(Native(handle_), std::string(name), {.rights = FILE_READ_ATTRIBUTES});
  return entry ? zorv::StatusOf(entry.Get(), TLinks::Keep) : std::nullopt;
}

void TOpenFolder::RenameReplacing(std::string_view from, std::string_view to) const {
  RenameOver(TNamesIn{*this}, std::string(from), std::string(to), PathOf(from), PathOf(to));
}

std::string OwnerOfHandle(intptr_t handle, const std::string& path) {
  // A file is opened again as a file; a folder through itself.
  THandle own(ReOpenFile(Native(handle), READ_CONTROL, kShareAll, 0));
  if (!own) own = OpenItself(Native(handle), READ_CONTROL);
  if (!own) ThrowLastSystemError("Unable to examine", path);
  std::string owner = OwnerOf(own.Get());
  if (owner.empty()) ThrowLastSystemError("Unable to examine", path);
  return owner;
}

TNameRules TNameRules::Here() { return Windows(ThisAccountsOwners()); }

std::vector<TFolderEntry> ListFolder(const std::string& path) {
  if (path.empty()) throw ESystemError("Unable to list ", ERROR_PATH_NOT_FOUND);
  WIN32_FIND_DATAW found{};
  const TOwnedHandle<HANDLE, FindClose> search(FindFirstFileExW(
      ToWidePath(JoinPath({path, "*"})).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0));
  std::vector<TFolderEntry> entries;
  for (bool more = bool(search); more; more = FindNextFileW(search.Get(), &found)) {
    std::string name = FromWide(found.cFileName);
    if (!TextInList(name, {".", ".."}))
      entries.push_back({std::move(name), ToStatus(found, found.dwReserved0)});
  }
  // The root of an empty drive has no entry at all.
  Check(GetLastError() == (search ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND), "Unable to list", path);
  std::ranges::sort(entries, {}, &TFolderEntry::name);
  return entries;
}

std::optional<TOpenFolder> TOpenFolder::Open(const std::string& path) {
  THandle folder(CreateFileW(ToWidePath(path).c_str(), kFolderRights, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder || !IsPlainFolder(folder.Get())) return std::nullopt;
  return TOpenFolder(path, reinterpret_cast<intptr_t>(folder.Release()));
}

std::optional<TOpenFolder> TOpenFolder::Parent() const { return Open(std::string(ParentPath(path_))); }

TFileStatus TOpenFolder::Status() const {
  if (const auto status = zorv::StatusOf(Native(handle_), TLinks::Keep)) return *status;
  ThrowLastSystemError("Unable to examine", path_);
}

std::optional<TOpenFolder> TOpenFolder::OpenFolder(const std::string& name) const {
  THandle folder =
      OpenEntryOf(Native(handle_), name,
                  {.rights = kFolderRights, .options = FILE_DIRECTORY_FILE | FILE_OPEN_FOR_BACKUP_INTENT});
  if (!folder || !IsPlainFolder(folder.Get())) return std::nullopt;
  return TOpenFolder(JoinPath({path_, name}), reinterpret_cast<intptr_t>(folder.Release()));
}

// Through a handle of its own, since the hold may lack the right to list, and its copies share a position.
std::vector<TFolderEntry> TOpenFolder::List() const {
  const THandle folder = OpenItself(Native(handle_), FILE_LIST_DIRECTORY);
  if (!folder) ThrowLastSystemError("Unable to list", path_);
  try {
    return ListOpenFolder(folder.Get(), path_, TListing::WithIds);
  } catch (const ESystemError& error) {
    if (!LacksInformationClass(error.Code())) throw;
  }
  return ListOpenFolder(folder.Get(), path_, TListing::Plain);
}

// The rights to clear a read-only attribute are asked for too, but DELETE alone serves what has none.
bool TOpenFolder::Remove(std::string_view name) const {
  const std::string own_name(name);
  THandle entry = OpenEntryOf(Native(handle_), own_name,
                              {.rights = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES});
  if (!entry && GetLastError() == ERROR_ACCESS_DENIED)
    entry = OpenEntryOf(Native(handle_), own_name, {.rights = DELETE});
  return entry && DeleteOpenEntry(entry.Get());
}

}  // namespace zorv

#include "platform/files.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <functional>

#include "base/format.h"
#include "native/access.h"
#include "native/testing.h"
#include "platform/account.h"
#include "platform/entry_rules.h"
#include "platform/paths.h"
#include "platform/windows/open_entries.h"

namespace zorv {
namespace {

// Gives the file or folder the protected access list written as SDDL.
void SetRights(const std::string& path, const std::string& sddl) {
  TLocalMemory<void> descriptor;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(ToWide(sddl).c_str(), SDDL_REVISION_1,
                                                                   descriptor.Receive(), nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  ACL* rights = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor.Get(), &present, &rights, &defaulted));
  std::wstring wide = ToWidePath(path);
  ASSERT_EQ(SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, rights, nullptr),
            DWORD{ERROR_SUCCESS});
}

// A device is no file, and refused at once rather than read.
TEST(WindowsFiles, WhatIsNoDiskFileIsRefusedAtOnce) {
  for (const TOpenMode mode : {TOpenMode::Read, TOpenMode::Append}) {
    EXPECT_THAT(ERROR_OF(TFile("NUL", mode)), HasSubstr("NUL: it is a pipe, a device or a socket"));
  }
}

TEST(WindowsFiles, AFileThatAnotherProgramHoldsIsKept) {
  const TScratchFolder folder;
  const std::string path = folder.Write("held", "old");
  const THandle holder(CreateFileW(ToWidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  EXPECT_THROW(StringToFile(path, "new"), ESystemError);
  EXPECT_FALSE(RemoveFile(path));
  EXPECT_EQ(FileToString(path), "old");
  EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);
}

// What the system replaces in no single rename: a file that another program reads, sharing its deletion,
// and a read-only one. Through a held folder and by whole paths.
TEST(WindowsFiles, AnOpenOrReadOnlyFileIsReplaced) {
  const std::pair<const char*, std::function<void(const TScratchFolder&, const std::string&)>> ways[] = {
      {"held folder", [](const TScratchFolder&, const std::string& path) { StringToFile(path, "new"); }},
      {"paths", [](const TScratchFolder& folder,
                   const std::string& path) { RenameReplacing(folder.Write("from", "new"), path); }},
  };
  for (const auto& [way, replace] : ways) {
    for (const bool read_only : {false, true}) {
      SCOPED_TRACE(Format("% %", way, read_only));
      const TScratchFolder folder;
      const std::string path = folder.Write("target", "old");
      THandle reader;
      if (read_only) {
        ASSERT_TRUE(SetFileAttributesW(ToWidePath(path).c_str(), FILE_ATTRIBUTE_READONLY));
      } else {
        reader = THandle(CreateFileW(ToWidePath(path).c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(reader);
      }
      replace(folder, path);
      EXPECT_EQ(FileToString(path), "new");
      if (reader) {
        char old[4] = {};
        DWORD count = 0;
        EXPECT_TRUE(ReadFile(reader.Get(), old, 3, &count, nullptr));
        EXPECT_STREQ(old, "old");
        reader = THandle();
      }
      EXPECT_THAT(ListFolder(folder.Path()), ElementsAre(testing::Field(&TFolderEntry::name, "target")));
    }
  }
}

HANDLE Native(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

ACCESS_MASK GrantedAccess(intptr_t handle) {
  PUBLIC_OBJECT_BASIC_INFORMATION info{};
  EXPECT_GE(NtQueryObject(Native(handle), ObjectBasicInformation, &info, sizeof info, nullptr), 0);
  return info.GrantedAccess;
}

// A hold asks only for the right to pass through, which is all that drop folders such as the system's
// temporary folder grant, and still keeps the folder from being renamed. What it reads, it asks for apart.
TEST(WindowsFiles, AHeldFolderCannotBeRenamed) {
  const TScratchFolder folder;
  folder.Write("path/file", "");
  const TOpenFolder by_path(folder / "path");
  const TOpenFolder held = TOpenFolder(folder.Path()).Child("held");
  for (const TOpenFolder* hold : {&by_path, &held}) {
    SCOPED_TRACE(hold->Path());
    EXPECT_EQ(GrantedAccess(hold->Handle()) & (FILE_LIST_DIRECTORY | READ_CONTROL | FILE_WRITE_DATA), 0u);
    EXPECT_FALSE(MoveFileExW(ToWidePath(hold->Path()).c_str(), ToWidePath(folder / "moved").c_str(), 0));
    EXPECT_TRUE(FolderExists(hold->Path()));
    EXPECT_TRUE(hold->IsOwnedByThisAccount());
  }
  EXPECT_THAT(by_path.List(), ElementsAre(testing::Field(&TFolderEntry::name, "file")));
}

// What is made, opened and renamed below a held folder is taken through its handle, whatever has its path by
// then: on Windows another may set a junction on a folder of the path, which Wine cannot make, and under Wine
// move a folder above it away and put another there. Past 260 characters, too, where Wine cannot name an open
// file's path.
TEST(WindowsFiles, NamesBelowAHeldFolderAreTakenThroughItsHandle) {
  for (const std::string& prefix : {std::string("short"), std::string(250, 'l')}) {
    SCOPED_TRACE(prefix.size());
    const TScratchFolder folder;
    const std::string place = folder / prefix, first = JoinPath({place, "first"});
    const std::string way = JoinPath({first, "way"}), moved = JoinPath({place, "moved", "way"});
    EnsureFolder(way);
    const TOpenFolder held(way);
    {
      const TOpenFolder below = held.Child("a").Child("b");
      TFileReplacement replacement(below.Duplicate(), "replaced");
      replacement.File().Write("replaced");
      replacement.Commit();
      EXPECT_EQ(TFile(below, "replaced", TOpenMode::Read).Size(), 8);
      EXPECT_TRUE(below.Remove("replaced"));
    }
    // Begun before the swap and committed after it, one of them over a file that is there.
    const TOpenFolder below = held.Child("a");
    TFile(below, "kept", TOpenMode::CreateNew).Write("old");
    TFileReplacement fresh(below.Duplicate(), "fresh"), replacing(below.Duplicate(), "kept");
    if (!MoveFileExW(ToWidePath(first).c_str(), ToWidePath(JoinPath({place, "moved"})).c_str(), 0))
      GTEST_SKIP() << "this system keeps the folders above an open one in place";
    EnsureFolder(way);
    // Wine makes these in the right place but cannot then examine them, which is refused.
    bool unexamined = false;
    for (const auto& make : std::initializer_list<std::function<void()>>{
             [&] { held.Child("new").Child("b"); },
             [&] { TFile(held, "file", TOpenMode::CreateNew).Write("x"); }}) {
      try {
        make();
      } catch (const EError&) {
        unexamined = true;
      }
    }
    EXPECT_THAT(ListFolder(way), IsEmpty());
    EXPECT_THAT(ListFolder(moved), ElementsAre(testing::Field(&TFolderEntry::name, "a"),
                                               testing::Field(&TFolderEntry::name, "file"),
                                               testing::Field(&TFolderEntry::name, "new")));
    // Nor can Wine rename them, for want of a path: the commit is refused and changes nothing.
    for (TFileReplacement* replacement : {&fresh, &replacing}) {
      replacement->File().Write("new");
      try {
        replacement->Commit();
        EXPECT_FALSE(unexamined);
      } catch (const ESystemError& error) {
        EXPECT_TRUE(unexamined) << error.what();
        EXPECT_EQ(error.Code(), ERROR_INVALID_HANDLE) << error.what();
      }
    }
    EXPECT_THAT(ListFolder(way), IsEmpty());
    EXPECT_EQ(FileToString(JoinPath({moved, "a", "kept"})), unexamined ? "old" : "new");
    EXPECT_EQ(FileStatus(JoinPath({moved, "a", "fresh"})).has_value(), !unexamined);
  }
}

TEST(WindowsFiles, ReadOnlyFilesAreRemoved) {
  const TScratchFolder folder;
  ASSERT_TRUE(SetFileAttributesW(ToWidePath(folder.Write("x/a", "a")).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(RemoveTree(folder / "x"));
}

// Both ways of removing an open entry, the newer one where this system has it. Wine and older systems lack
// it, which the module's removal takes as its cue to fall back.
TEST(WindowsFiles, AReadOnlyEntryIsRemovedEitherWay) {
  for (const TDeletion deletion : {TDeletion::AtOnce, TDeletion::OnLastClose}) {
    SCOPED_TRACE(static_cast<int>(deletion));
    const TScratchFolder folder;
    const std::wstring path = ToWidePath(folder.Write("a", "a"));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    {
      const THandle entry(CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
      ASSERT_TRUE(entry);
      if (!DeleteOpenEntry(entry.Get(), deletion)) {
        ASSERT_EQ(deletion, TDeletion::AtOnce);
        EXPECT_TRUE(LacksInformationClass(GetLastError())) << GetLastError();
        EXPECT_EQ(GetFileAttributesW(path.c_str()), attributes);
        EXPECT_TRUE(DeleteOpenEntry(entry.Get()));
      }
    }
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

// A scanner or indexer that holds a file of the tree open, sharing its deletion, keeps no folder from going
// where the system removes at once. Elsewhere, as under Wine, the removal reports what stays until it closes.
TEST(WindowsFiles, ATreeIsRemovedWhileAScannerHoldsAFileOfIt) {
  const TScratchFolder folder;
  const std::string scanned = folder.Write("tree/a/b/scanned", "x");
  folder.Write("tree/a/other", "y");
  THandle scanner(CreateFileW(ToWidePath(scanned).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr));
  ASSERT_TRUE(scanner);
  const THandle probe(CreateFileW(ToWidePath(folder.Write("probe", "")).c_str(), DELETE, 0, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
  const bool at_once = DeleteOpenEntry(probe.Get(), TDeletion::AtOnce);
  if (!at_once) {
    EXPECT_FALSE(RemoveTree(folder / "tree"));
    EXPECT_EQ(FileToString(folder / "tree/a/b/scanned"), "x");
    scanner = THandle();
  }
  EXPECT_TRUE(RemoveTree(folder / "tree"));
  EXPECT_FALSE(FileStatus(folder / "tree", TLinks::Keep));
  if (at_once) {
    char byte = 0;
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(scanner.Get(), &byte, 1, &count, nullptr) && byte == 'x');
  }
}

// The module's rule against the system's own test of a tag, over every kind of tag.
TEST(WindowsFiles, AReparsePointIsALinkAsTheSystemSays) {
  for (const DWORD tag : {IO_REPARSE_TAG_SYMLINK, IO_REPARSE_TAG_MOUNT_POINT, DWORD{0x9000101A},
                          DWORD{0x80000021}, DWORD{0x9000001C}, IO_REPARSE_TAG_DEDUP, DWORD{0x80000023},
                          DWORD{0xA0000027}, DWORD{0x00001234}, DWORD{0x20001234}}) {
    const bool link =
        KindOfEntry(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, tag) == TFileKind::Link;
    EXPECT_EQ(link, bool(IsReparseTagNameSurrogate(tag))) << std::hex << tag;
  }
}

// Some network redirectors serve no listing with file ids: the plain one gives the same entries.
TEST(WindowsFiles, BothListingsGiveTheSameEntries) {
  const TScratchFolder folder;
  for (int index = 0; index < 600; ++index)
    folder.Write(Format("many/%-%", std::string(100, 'n'), index), "ab");
  folder.Write("many/é/a", "abc");
  const THandle many(CreateFileW(ToWidePath(folder / "many").c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  ASSERT_TRUE(many);
  const std::vector<TFolderEntry> with_ids = ListOpenFolder(many.Get(), folder / "many", TListing::WithIds);
  const std::vector<TFolderEntry> plain = ListOpenFolder(many.Get(), folder / "many", TListing::Plain);
  ASSERT_EQ(with_ids.size(), 601u);
  ExpectSameEntries(plain, with_ids);
  EXPECT_EQ(plain.back().status.kind, TFileKind::Folder);
}

// What another account may leave where a file of ours is about to be written.
TEST(WindowsFiles, AnOwnFileTakesNothingOverFromOthers) {
  const TScratchFolder folder;
  const std::string victim = folder.Write("victim", "administrators only");
  const std::wstring path = ToWidePath(folder / "part");
  const std::pair<const char*, std::function<bool()>> plants[] = {
      {"a second name", [&] { return CreateHardLinkW(path.c_str(), ToWidePath(victim).c_str(), nullptr); }},
      {"a link",
       [&] {
         return CreateSymbolicLinkW(path.c_str(), ToWidePath(victim).c_str(),
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
       }},
  };
  for (const auto& [plant, make] : plants) {
    SCOPED_TRACE(plant);
    ASSERT_TRUE(make()) << GetLastError();
    const TFile file = TFile::OpenOwn(folder / "part");
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.Handle()), &info));
    EXPECT_EQ(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY), 0u);
    EXPECT_EQ(std::make_tuple(info.nNumberOfLinks, info.nFileSizeLow), std::make_tuple(DWORD{1}, DWORD{0}));
    EXPECT_EQ(FileToString(victim), "administrators only");
    ASSERT_TRUE(RemoveFile(folder / "part"));
  }
}

// Windows' form of a lock file that this account may only read.
TEST(WindowsFiles, AReadOnlyLockFileLocksAsWell) {
  using namespace std::chrono_literals;
  const TScratchFolder folder;
  const std::string path = folder.Write("a.lock", "");
  ASSERT_TRUE(SetFileAttributesW(ToWidePath(path).c_str(), FILE_ATTRIBUTE_READONLY));
  {
    const TLockFile held(path, 0s, 1ms);
    ASSERT_TRUE(held.IsHeld());
    EXPECT_TRUE(TLockFile::IsHeldElsewhere(path));
    EXPECT_FALSE(TLockFile(path, 0s, 1ms).IsHeld());
  }
  EXPECT_FALSE(TLockFile::IsHeldElsewhere(path));
}

TEST(WindowsFiles, AFolderIsPrivateByTheSecurityOfItsOwnHandle) {
  const TScratchFolder folder;
  const std::string own = folder / "own", shared = folder / "shared";
  ASSERT_TRUE(CreateFolder(own, TAccess::OwnerOnly));
  EXPECT_TRUE(IsOwnerOnly(own));
  EXPECT_TRUE(IsPrivateFolder(own));
  ASSERT_TRUE(CreateFolder(shared, TAccess::OwnerOnly));
  SetRights(shared, Format("D:P(A;OICI;FA;;;%)(A;OICI;FA;;;WD)", GetCurrentUserSid()));
  EXPECT_FALSE(IsPrivateFolder(shared));
  EXPECT_FALSE(IsOwnerOnly(shared));
  EXPECT_FALSE(IsPrivateFolder(folder.Write("file", "")));
  EXPECT_FALSE(IsPrivateFolder(folder / "missing"));
}

// The accounts that an access list admits, in its order, and whether it is protected from inheriting.
std::pair<std::vector<std::string>, bool> Admitted(PSECURITY_DESCRIPTOR descriptor) {
  BOOL present = FALSE, defaulted = FALSE;
  ACL* rights = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &rights, &defaulted));
  std::vector<std::string> accounts;
  void* entry = nullptr;
  for (DWORD index = 0; rights && index < rights->AceCount && GetAce(rights, index, &entry); ++index) {
    TLocalMemory<wchar_t> sid;
    if (ConvertSidToStringSidW(&static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart, sid.Receive()))
      accounts.push_back(FromWide(sid.Get()));
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  return {accounts, (control & SE_DACL_PROTECTED) != 0};
}

// What the peer cache makes where every user may create folders admits the administrators too, who had full
// control there by inheritance, and inherits nothing else. Wine keeps no list but makes one up from the Unix
// mode, so that what a folder was given is read back only where the system keeps it.
TEST(WindowsFiles, AFolderOfItsOwnerAndTheAdministratorsAdmitsThemAlone) {
  const std::vector<std::string> expected = {GetCurrentUserSid(), "S-1-5-18", "S-1-5-32-544"};
  EXPECT_EQ(Admitted(TSecurity(TAccess::OwnerAndAdministrators).Attributes()->lpSecurityDescriptor),
            std::make_pair(expected, true));
  EXPECT_EQ(Admitted(TSecurity(TAccess::OwnerOnly).Attributes()->lpSecurityDescriptor).first,
            std::vector<std::string>(expected.begin(), expected.end() - 1));

  const TScratchFolder folder;
  ASSERT_TRUE(CreateFolder(folder / "cache", TAccess::OwnerAndAdministrators));
  const std::optional<TOpenFolder> cache = TOpenFolder::Open(folder / "cache");
  ASSERT_TRUE(cache);
  TLocalMemory<void> descriptor;
  ASSERT_EQ(GetSecurityInfo(Native(cache->Handle()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, nullptr, nullptr, descriptor.Receive()),
            DWORD{ERROR_SUCCESS});
  if (!Admitted(descriptor.Get()).second) GTEST_SKIP() << "this system keeps no access list of a folder";
  EXPECT_EQ(Admitted(descriptor.Get()).first, expected);
}

// A file made anew hands on the access list of the one that it replaces, read through the folder's handle.
TEST(WindowsFiles, AReplacementKeepsTheRightsOfTheFileThatItReplaces) {
  const TScratchFolder folder;
  const std::string path = folder.Write("settings", "old");
  const auto rights = [&] {
    TLocalMemory<void> descriptor;
    EXPECT_EQ(GetNamedSecurityInfoW(ToWidePath(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, nullptr, nullptr, descriptor.Receive()),
              DWORD{ERROR_SUCCESS});
    return Admitted(descriptor.Get()).first;
  };
  const std::vector<std::string> fresh = rights();
  SetRights(path, Format("D:P(A;;FA;;;%)", GetCurrentUserSid()));
  const std::vector<std::string> set = rights();
  // Wine makes a list up from the Unix mode, which it leaves alone.
  if (set == fresh) GTEST_SKIP() << "this system keeps no access list of a file";
  TFileReplacement replacement(TOpenFolder(folder.Path()), "settings");
  replacement.File().Write("new");
  replacement.Commit();
  EXPECT_EQ(FileToString(path), "new");
  EXPECT_EQ(rights(), set);
}

TEST(WindowsFiles, AnOwnFileIsNotOneOfAnotherAccount) {
  const TScratchFolder folder;
  const std::string path = folder.Write("part", "planted");
  std::wstring wide = ToWidePath(path);
  TLocalMemory<void> users;
  ASSERT_TRUE(ConvertStringSidToSidW(L"S-1-5-32-545", users.Receive()));
  ASSERT_EQ(SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, users.Get(),
                                  nullptr, nullptr, nullptr),
            DWORD{ERROR_SUCCESS});
  PSID owner = nullptr;
  TLocalMemory<void> descriptor;
  ASSERT_EQ(GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                  nullptr, nullptr, descriptor.Receive()),
            DWORD{ERROR_SUCCESS});
  if (!EqualSid(owner, users.Get())) GTEST_SKIP() << "this system keeps no owner of a file";
  EXPECT_EQ(TFile::OpenOwn(path).Size(), 0);
}

}  // namespace
}  // namespace zorv

#include "platform/files.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <functional>

#include "base/format.h"
#include "native/access.h"
#include "native/testing.h"
#include "platform/account.h"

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

TEST(WindowsFiles, AHeldFolderCannotBeRenamed) {
  const TScratchFolder folder;
  const TOpenFolder held = TOpenFolder(folder.Path()).Child("held");
  EXPECT_FALSE(MoveFileExW(ToWidePath(folder / "held").c_str(), ToWidePath(folder / "moved").c_str(), 0));
  EXPECT_TRUE(FolderExists(folder / "held"));
}

TEST(WindowsFiles, AReplacementKeepsTheAccessList) {
  const TScratchFolder folder;
  const std::string path = folder.Write("guarded", "old");
  const auto access_list = [](const std::string& file) {
    TLocalMemory<void> descriptor;
    EXPECT_EQ(GetNamedSecurityInfoW(ToWidePath(file).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, nullptr, nullptr, descriptor.Receive()),
              DWORD{ERROR_SUCCESS});
    TLocalMemory<wchar_t> text;
    EXPECT_TRUE(ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor.Get(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, text.Receive(), nullptr));
    return FromWide(text.Get());
  };
  SetRights(path, "D:P(A;;FA;;;SY)(A;;FA;;;" + GetCurrentUserSid() + ")(A;;FR;;;WD)");
  const std::string before = access_list(path);
  StringToFile(path, "new");
  EXPECT_EQ(FileToString(path), "new");
  EXPECT_EQ(access_list(path), before);
}

TEST(WindowsFiles, ReadOnlyFilesAreRemoved) {
  const TScratchFolder folder;
  ASSERT_TRUE(SetFileAttributesW(ToWidePath(folder.Write("x/a", "a")).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(RemoveTree(folder / "x"));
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

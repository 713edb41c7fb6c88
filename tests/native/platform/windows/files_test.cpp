#include "platform/files.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include <functional>

#include "native/testing.h"

namespace zorv {
namespace {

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

#include "platform/files.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include "native/testing.h"
#include "platform/account.h"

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
  TLocalMemory<void> guarded;
  const std::wstring sddl = ToWide("D:P(A;;FA;;;SY)(A;;FA;;;" + GetCurrentUserSid() + ")(A;;FR;;;WD)");
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                   guarded.Receive(), nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  ACL* rights = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(guarded.Get(), &present, &rights, &defaulted));
  std::wstring wide = ToWidePath(path);
  ASSERT_EQ(SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, rights, nullptr),
            DWORD{ERROR_SUCCESS});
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

}  // namespace
}  // namespace zorv

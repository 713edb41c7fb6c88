#include "platform/files.h"

#include "platform/windows/win32.h"

#include <aclapi.h>
#include <sddl.h>

#include "base/format.h"
#include "native/access.h"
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

TEST(WindowsFiles, ReadOnlyFilesAreRemoved) {
  const TScratchFolder folder;
  ASSERT_TRUE(SetFileAttributesW(ToWidePath(folder.Write("x/a", "a")).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(RemoveTree(folder / "x"));
}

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

}  // namespace
}  // namespace zorv

#include "platform/files.h"

#include "platform/windows/win32.h"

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

}  // namespace
}  // namespace zorv

#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "base/format.h"
#include "native/posix/nobody.h"
#include "native/testing.h"

namespace zorv {
namespace {

constexpr size_t kFiles = 20;

void Fill(const TScratchFolder& folder, std::string_view name) {
  for (size_t file = 0; file < kFiles; ++file) folder.Write(Format("%/f%", name, file), "x");
}

TEST(PosixFiles, ATreeLosesItsLinksButNothingThatTheyLeadTo) {
  const TScratchFolder folder;
  Fill(folder, "outside");
  const std::string outside = folder / "outside";
  folder.Write("tree/sub/inner/a", "a");
  ASSERT_EQ(symlink(outside.c_str(), (folder / "tree/sub/folder-link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/f0").c_str(), (folder / "tree/file-link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (folder / "top-link").c_str()), 0);

  EXPECT_TRUE(RemoveTree(folder / "tree"));
  EXPECT_TRUE(RemoveTree(folder / "top-link"));
  EXPECT_THAT(ListFolder(folder.Path()), ElementsAre(testing::Field(&TFolderEntry::name, "outside")));
  EXPECT_EQ(ListFolder(outside).size(), kFiles);
  EXPECT_FALSE(TOpenFolder::Open(folder / "missing"));
  EXPECT_FALSE(TOpenFolder::Open(outside + "/f0"));
}

// The other account owns the tree's top folder, and keeps exchanging a sub-folder of the module's with a link
// to a folder that only the module may change, whose files have the same names.
TEST(PosixFiles, AFolderThatAnotherAccountSwapsForALinkIsNotFollowed) {
  const TScratchFolder folder;
  const std::string tree = folder / "tree", victim = folder / "victim";
  Fill(folder, "victim");
  const std::string sub = tree + "/sub", link = tree + "/link";
  for (int round = 0; round < 300 && ListFolder(victim).size() == kFiles; ++round) {
    RemoveTree(tree);
    Fill(folder, "tree/sub");
    ASSERT_EQ(chown(tree.c_str(), TNobody::kId, TNobody::kId), 0);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    const TNobody swapper([&] {
      for (;;) renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    // Once it has begun.
    for (int look = 0; look < 1'000'000 && FileStatus(link, TLinks::Keep)->kind == TFileKind::Link; ++look) {
    }
    RemoveTree(tree);
  }
  EXPECT_EQ(ListFolder(victim).size(), kFiles);
}

}  // namespace
}  // namespace zorv

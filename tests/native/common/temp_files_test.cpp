#include "common/temp_files.h"

#include "native/access.h"
#include "native/environment.h"
#include "native/testing.h"
#include "platform/account.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

TEST(TempFiles, WhatWasRegisteredIsRemovedWhole) {
  const TScratchFolder folder;
  const TScopedVariable temp("TEMP", folder.Path());
  const std::string tree = NewTempPath({.extension = "-zorv", .remove_at_exit = true, .create_folder = true});
  const std::string file = NewTempPath({.remove_at_exit = true});
  const std::string kept = NewTempPath({.create_folder = true});
  ASSERT_THAT(tree, StartsWith(folder / "zorv/"));
  folder.Write(tree.substr(folder.Path().size() + 1) + "/sub/a", "a");
  StringToFile(file, "a");
  RegisterTempFileForCleanup(folder.Write("registered", "a"));
  EXPECT_THROW(NewTempPath({.prefix = "../"}), EError);

  CleanupTempFiles();
  EXPECT_FALSE(FileStatus(tree) || FileStatus(file) || FileStatus(folder / "registered"));
  EXPECT_TRUE(FolderExists(kept));
}

// In the system account's temporary folder every user may create folders.
TEST(TempFiles, TheFoldersForTheModulesWorkAreItsAccountsAlone) {
  const TScratchFolder folder;
  const TScopedVariable temp("TEMP", folder.Path()), tmp("TMP", folder.Path());
  EXPECT_TRUE(IsOwnerOnly(GetZorvTempDir()));
  EXPECT_TRUE(IsOwnerOnly(CreateTemporaryDirectory()));
}

TEST(TempFiles, ATakenNameLeadsToTheAccountsOwnFolder) {
  const TScratchFolder folder;
  const TScopedVariable temp("TEMP", folder.Path());
  const std::string own = folder / ("zorv-" + GetCurrentUserSid());
  folder.Write("zorv", "");
  EXPECT_EQ(GetZorvTempDir(), own);
  RemoveTree(own);
  StringToFile(own, "");
  // With both names taken, a folder of a name that nobody could take beforehand, the same from then on.
  const std::string unpredictable = GetZorvTempDir();
  EXPECT_THAT(unpredictable, StartsWith(own + "-"));
  EXPECT_TRUE(IsPrivateFolder(unpredictable));
  EXPECT_EQ(ParentPath(NewTempPath()), unpredictable);
  EXPECT_EQ(GetZorvTempDir(), unpredictable);

  EXPECT_NE(CreateTemporaryDirectory(folder / "base"), CreateTemporaryDirectory(folder / "base"));
  EXPECT_EQ(ListFolder(folder / "base").size(), 2u);
}

}  // namespace
}  // namespace zorv

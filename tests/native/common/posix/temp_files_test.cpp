// Wine has no links, and knows one account only.
#include "common/temp_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "native/environment.h"
#include "native/testing.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

TEST(PosixTempFiles, AFolderThatOthersControlIsNeitherUsedNorCleaned) {
  const TScratchFolder folder;
  const TScopedVariable temp("TEMP", folder.Path());
  const std::string shared = folder / "zorv";
  const std::string registered = NewTempPath({.remove_at_exit = true});
  ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
  EXPECT_NE(GetZorvTempDir(), shared);

  const std::string victim = folder.Write(JoinPath({"elsewhere", FileName(registered)}), "");
  RemoveTree(shared);
  ASSERT_EQ(symlink("elsewhere", shared.c_str()), 0);
  EXPECT_NE(GetZorvTempDir(), shared);
  CleanupTempFiles();
  EXPECT_TRUE(FileExists(victim));
}

}  // namespace
}  // namespace zorv

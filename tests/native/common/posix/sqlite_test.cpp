#include "common/sqlite.h"

#include <sys/stat.h>
#include <unistd.h>

#include "native/posix/nobody.h"
#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

// The database may lie in a folder that others can write to.
TEST(PosixSqlite, ADatabaseIsOpenedThroughNoLinkOfAnotherAccount) {
  const TScratchFolder folder;
  const std::string secret = folder.Write("private/secret", "root only");
  const std::string theirs = folder / "theirs.db", mine = folder / "mine.db";
  ASSERT_EQ(symlink(secret.c_str(), theirs.c_str()), 0);
  ASSERT_EQ(lchown(theirs.c_str(), TNobody::kId, TNobody::kId), 0);
  EXPECT_THAT(ERROR_OF(TSqliteConnection(theirs, false)), HasSubstr("is a link of another account"));
  EXPECT_EQ(FileToString(secret), "root only");
  ASSERT_EQ(symlink((folder / "real.db").c_str(), mine.c_str()), 0);
  TSqliteConnection(mine, false).Execute("create table t(x)");
  EXPECT_GT(FileStatus(folder / "real.db")->size, 0);
}

}  // namespace
}  // namespace zorv

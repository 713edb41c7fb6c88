#include "common/sqlite.h"

#include <sys/stat.h>
#include <unistd.h>

#include "base/format.h"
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
  EXPECT_THAT(ERROR_OF(TSqliteConnection(theirs, TSqliteAccess::Create)),
              HasSubstr("is a link of another account"));
  EXPECT_EQ(FileToString(secret), "root only");
  ASSERT_EQ(symlink((folder / "real.db").c_str(), mine.c_str()), 0);
  TSqliteConnection(mine, TSqliteAccess::Create).Execute("create table t(x)");
  EXPECT_GT(FileStatus(folder / "real.db")->size, 0);
}

// A database in rollback mode with a journal of another account beside it, or in WAL mode with a log and
// shared memory of another account beside it: each a link to a secret, a pipe, a file of that account, or a
// second name of the secret.
TEST(PosixSqlite, NothingThatAnotherAccountLeavesBesideTheDatabaseIsFollowedOrRead) {
  struct TCompanion {
    const char* journal_mode;
    const char* suffix;
  };
  for (const auto& [journal_mode, suffix] :
       {TCompanion{"delete", "-journal"}, {"delete", "-wal"}, {"wal", "-wal"}, {"wal", "-shm"}}) {
    SCOPED_TRACE(Format("% %", journal_mode, suffix));
    const TScratchFolder folder;
    const std::string secret = RootOnlyFile(folder, "private/secret");
    const std::string path = folder / "db.sqlite", companion = path + suffix;
    {
      TSqliteConnection connection(path, TSqliteAccess::Create);
      connection.Execute("create table t(x)");
      connection.Execute("insert into t values(0)");
      connection.Execute(Format("pragma journal_mode=%", journal_mode));
    }
    std::vector<TPlant> plants = PlantsOfNobody(companion, secret);
    plants.push_back(
        {"a second name of the secret", [&] { return link(secret.c_str(), companion.c_str()); }});
    int updates = 0;
    for (const auto& [plant, make] : plants) {
      SCOPED_TRACE(plant);
      ASSERT_EQ(make(), 0);
      {
        TSqliteConnection connection(path, TSqliteAccess::Write);
        connection.Execute("update t set x=x+1");
        EXPECT_EQ(connection.Execute("select x from t").front()["x"], ++updates);
        // Whatever is at the name now is a file of this account's own.
        struct stat info {};
        if (lstat(companion.c_str(), &info) == 0) {
          EXPECT_TRUE(S_ISREG(info.st_mode));
          EXPECT_EQ(info.st_uid, geteuid());
          EXPECT_EQ(info.st_nlink, 1U);
        }
      }
      EXPECT_EQ(FileToString(secret), "root only");
      RemoveFile(companion);
    }
  }
}

// Another account's log, with a change of its own to the rows: root would check it into its database.
TEST(PosixSqlite, AnotherAccountsWriteAheadLogIsNotTheDatabasesContent) {
  const TScratchFolder folder;
  const std::string path = folder / "db.sqlite", log = path + "-wal";
  std::string kept, theirs;
  {
    TSqliteConnection connection(path, TSqliteAccess::Create);
    connection.Execute("pragma journal_mode=wal");
    connection.Execute("pragma wal_autocheckpoint=0");
    connection.Execute("create table t(x)");
    connection.Execute("insert into t values('mine')");
    connection.Execute("pragma wal_checkpoint(truncate)");
    kept = FileToString(path);
    connection.Execute("update t set x='theirs'");
    theirs = FileToString(log);
  }
  StringToFile(path, kept);
  StringToFile(log, theirs);
  ASSERT_EQ(chown(log.c_str(), TNobody::kId, TNobody::kId), 0);
  TSqliteConnection connection(path, TSqliteAccess::Write);
  EXPECT_EQ(connection.Execute("select x from t").front()["x"], "mine");
}

TEST(PosixSqlite, APipeOrADeviceAtTheDatabasesNameRaisesAtOnce) {
  const TScratchFolder folder;
  const std::string pipe = folder / "pipe.sqlite";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, std::string("/dev/zero")}) {
    for (const TSqliteAccess access : {TSqliteAccess::Read, TSqliteAccess::Create}) {
      EXPECT_THAT(ERROR_OF(TSqliteConnection(path, access)),
                  HasSubstr(Format("Unable to open %: it is a pipe, a device or a socket", path)));
    }
  }
}

}  // namespace
}  // namespace zorv

#include <sys/stat.h>
#include <unistd.h>

#include "common/log_file.h"
#include "native/posix/nobody.h"
#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

// The log folder may be another account's: nothing it leaves at the log's name gets the lines, and nothing
// there makes a writer wait.
TEST(PosixLogFile, NothingThatAnotherAccountLeavesGetsTheLines) {
  const TScratchFolder folder;
  const std::string secret = folder.Write("private/secret", "root only");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string log = folder / "log/peercache.log";
  const std::pair<const char*, std::function<int()>> plants[] = {
      {"a link",
       [&] { return symlink(secret.c_str(), log.c_str()) || lchown(log.c_str(), TNobody::kId, 0); }},
      {"a pipe", [&] { return mkfifo(log.c_str(), 0666); }},
      {"a file of another account",
       [&] {
         folder.Write("log/peercache.log", "planted");
         return chown(log.c_str(), TNobody::kId, TNobody::kId);
       }},
  };
  for (const auto& [plant, make] : plants) {
    SCOPED_TRACE(plant);
    folder.Write("log/other", "");
    ASSERT_EQ(make(), 0);
    TLogFile(log, {}).Append("line\n");
    EXPECT_EQ(FileToString(log), "line\n");
    struct stat info {};
    ASSERT_EQ(lstat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(FileToString(secret), "root only");
    ASSERT_TRUE(RemoveFile(log));
  }
}

}  // namespace
}  // namespace zorv

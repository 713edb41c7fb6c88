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
  const std::string secret = RootOnlyFile(folder, "private/secret");
  const std::string log = folder / "log/peercache.log";
  folder.Write("log/other", "");
  AfterEachPlant(PlantsOfNobody(log, secret), log, secret, [&] {
    TLogFile(log, {}).Append("line\n");
    EXPECT_EQ(FileToString(log), "line\n");
    struct stat info {};
    ASSERT_EQ(lstat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, geteuid());
  });
}

}  // namespace
}  // namespace zorv

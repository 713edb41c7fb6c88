#include <sys/stat.h>
#include <unistd.h>

#include "common/local_db.h"
#include "common/log_file.h"
#include "native/posix/nobody.h"
#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

// The database and the logs make their folders through the folder that holds them: below another account's
// link to a private folder, nothing is made.
TEST(PosixNewFolders, NeitherTheDatabaseNorALogMakesOneBelowAnotherAccountsLink) {
  const TScratchFolder folder;
  const std::string link = LinkOfNobodyToAPrivateFolder(folder);
  EXPECT_THAT(ERROR_OF(TZorvLocalDB(link + "/new/db.sqlite")), HasSubstr("F/x is a link of another account"));
  TLogFile(link + "/log/peercache.log", {}).Append("line\n");
  EXPECT_TRUE(ListFolder(folder / "private").empty());
  // Through the administrator's own link both are made where it leads.
  ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);
  TZorvLocalDB(link + "/new/db.sqlite");
  TLogFile(link + "/log/peercache.log", {}).Append("line\n");
  EXPECT_TRUE(FolderExists(folder / "private/new"));
  EXPECT_EQ(FileToString(folder / "private/log/peercache.log"), "line\n");
}

}  // namespace
}  // namespace zorv

#include <sys/stat.h>
#include <unistd.h>

#include "download/peers/cache_files.h"
#include "native/common_app_data.h"
#include "native/environment.h"
#include "native/posix/nobody.h"
#include "native/testing.h"
#include "platform/paths.h"

namespace zorv {
namespace {

// A permanent cache that an earlier version made for every user to write to: another account has put links
// where a sub-folder and the temporary folder belong, to a folder that only the module may change.
TEST(PosixCacheFiles, LinksThatAnotherAccountPlantedAreRefused) {
  WithOwnProgramData([](const std::string& program) {
    const std::string permanent = JoinPath({program, "permcache"}), sub_folder = permanent + "/a";
    const std::string victim = JoinPath({program, "root-only"}), temp = JoinPath({program, "temp"});
    EnsureFolder(permanent);
    ASSERT_TRUE(CreateFolder(victim, TAccess::OwnerOnly));
    ASSERT_EQ(chmod(permanent.c_str(), 0777), 0);
    ASSERT_EQ(chmod(program.c_str(), 0777), 0);
    ASSERT_TRUE(TNobody([&] {
                  if (symlink(victim.c_str(), sub_folder.c_str()) != 0 ||
                      symlink(victim.c_str(), temp.c_str()) != 0) {
                    _exit(1);
                  }
                }).Wait());

    TLogFamily log("TPeercacheLog");
    const TScopedVariable temp_variable("TEMP", temp);
    EXPECT_THROW(TCacheFiles({.cache_perm_path = ""}, log), EHttpPeerCache);
    TCacheFiles cache({.options = {pcoCacheTempSubFolders}, .cache_temp_path = ""}, log);
    const auto refused = cache.Begin({hfSHA256, std::string(32, '\xab')}, 4096, true);
    EXPECT_FALSE(refused);
    if (refused) refused->Commit();
    EXPECT_TRUE(cache.Begin({hfSHA256, std::string(32, '\xcd')}, 4096, true));
    EXPECT_THAT(ListFolder(victim), IsEmpty());
  });
}

}  // namespace
}  // namespace zorv

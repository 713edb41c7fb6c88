#include <fcntl.h>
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

// By default the temporary cache is the system's temporary folder, where every account may add a file: one
// that another account left under a digest's name is not the cache's copy, while the cache's own is.
TEST(PosixCacheFiles, AFileThatAnotherAccountLeftIsNoCopy) {
  WithOwnProgramData([](const std::string& program) {
    const std::string temp = JoinPath({program, "temp"});
    EnsureFolder(temp);
    ASSERT_EQ(chmod(temp.c_str(), 01777), 0);
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    const THashDigest theirs{hfSHA256, std::string(32, '\x11')}, ours{hfSHA256, std::string(32, '\x22')};
    const std::string planted = JoinPath({temp, CachedFileName(theirs)});
    ASSERT_TRUE(TNobody([&] {
                  const int file = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                  if (file < 0 || write(file, "planted", 7) != 7) _exit(1);
                }).Wait());
    TFile(JoinPath({temp, CachedFileName(ours)}), TOpenMode::CreateNew).Write("kept");

    TLogFamily log("TPeercacheLog");
    const TScopedVariable temp_variable("TEMP", temp);
    const TCacheFiles cache({.cache_perm_path = ""}, log);
    EXPECT_FALSE(cache.Open(theirs, false));
    const std::optional<TFile> kept = cache.Open(ours, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Size(), 4);
  });
}

}  // namespace
}  // namespace zorv

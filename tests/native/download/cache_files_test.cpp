#include "download/peers/cache_files.h"

#include "native/access.h"
#include "native/common_app_data.h"
#include "native/environment.h"
#include "native/testing.h"
#include "platform/paths.h"

namespace zorv {
namespace {

// Every user may create folders in the system's temporary folder and in the common application data, so the
// default folders, and the permanent cache's sub-folders, are made for this account and the administrators
// alone.
TEST(CacheFiles, TheDefaultFoldersAreTheirOwnersAlone) {
  WithOwnProgramData([](const std::string& program) {
    const TScratchFolder folder;
    const std::string temp = folder / "temp";
    const TScopedVariable temp_variable("TEMP", temp), tmp_variable("TMP", temp);
    TLogFamily log("TPeercacheLog");
    TCacheFiles cache({.options = {pcoCacheTempSubFolders}}, log);
    const THashDigest digest{hfSHA256, std::string(32, '\xab')};
    for (const bool permanent : {true, false}) {
      const std::unique_ptr<TCacheFiles::TDraft> draft = cache.Begin(digest, 4096, permanent);
      ASSERT_TRUE(draft);
      draft->File().Write("cached");
      draft->Commit();
      EXPECT_EQ(FileToString(cache.PathFor(digest, permanent)), "cached");
    }
    const std::string permanent = JoinPath({program, "permcache"});
    EXPECT_EQ(cache.PathFor(digest, true), JoinPath({permanent, "a", CachedFileName(digest)}));
    for (const std::string& made : {temp, permanent, JoinPath({permanent, "a"})})
      EXPECT_TRUE(IsOwnerOnly(made, TAccess::OwnerAndAdministrators)) << made;
  });
}

}  // namespace
}  // namespace zorv

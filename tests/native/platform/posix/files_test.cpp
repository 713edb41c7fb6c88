#include "platform/files.h"

#include <unistd.h>

#include "native/testing.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

// A link would let whoever may write the folder choose where a writer's rights make a file.
TEST(PosixFiles, ALockFileThatIsALinkIsRefused) {
  const TScratchFolder folder;
  const std::string kept = folder.Write("kept/file", "kept");
  for (const auto& [name, target] :
       {std::pair{"folder.lock", "kept"}, {"file.lock", "kept/file"}, {"dangling.lock", "kept/made"}}) {
    const std::string path = folder / name;
    ASSERT_EQ(symlink(target, path.c_str()), 0);
    EXPECT_THAT(ERROR_OF(TLockFile(path, 10s, 1ms)), StartsWith("Unable to open " + path + ": "));
    EXPECT_THROW(TFile::OpenRefusingLinks(path, TOpenMode::Read), ESystemError);
    EXPECT_FALSE(TLockFile::IsHeldElsewhere(path));
  }
  EXPECT_FALSE(FileStatus(folder / "kept/made"));
  EXPECT_EQ(FileToString(kept), "kept");
}

}  // namespace
}  // namespace zorv

#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "native/testing.h"

namespace zorv {
namespace {

// What another account may leave where a file of ours is about to be written.
TEST(PosixFiles, AnOwnFileTakesNothingOverFromOthers) {
  const TScratchFolder folder;
  const std::string victim = folder.Write("victim", "root only");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  const std::string path = folder / "part";
  const std::pair<const char*, std::function<int()>> plants[] = {
      {"a link", [&] { return symlink(victim.c_str(), path.c_str()); }},
      {"a dangling link", [&] { return symlink((folder / "made").c_str(), path.c_str()); }},
      {"a second name", [&] { return link(victim.c_str(), path.c_str()); }},
      {"a pipe", [&] { return mkfifo(path.c_str(), 0666); }},
      {"a file of another account",
       [&] {
         StringToFile(path, "planted");
         return chown(path.c_str(), 65534, 65534);
       }},
  };
  for (const auto& [plant, make] : plants) {
    SCOPED_TRACE(plant);
    ASSERT_EQ(make(), 0);
    const TFile file = TFile::OpenOwn(path);
    struct stat info {};
    ASSERT_EQ(fstat(static_cast<int>(file.Handle()), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(std::tie(info.st_size, info.st_uid, info.st_nlink),
              std::make_tuple(off_t{0}, geteuid(), nlink_t{1}));
    EXPECT_TRUE(file.HasItsName());
    EXPECT_EQ(FileToString(victim), "root only");
    EXPECT_EQ(FileStatus(victim)->kind, TFileKind::File);
    EXPECT_FALSE(FileExists(folder / "made"));
    ASSERT_TRUE(RemoveFile(path));
  }
  struct stat info {};
  ASSERT_EQ(stat(victim.c_str(), &info), 0);
  EXPECT_EQ(std::tie(info.st_mode, info.st_nlink), std::make_tuple(mode_t{S_IFREG | 0600}, nlink_t{1}));
}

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

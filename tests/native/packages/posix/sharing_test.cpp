// What needs fork or symbolic links.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../folder_server.h"
#include "../package_fixtures.h"
#include "native/posix/nobody.h"
#include "packages/package/integrity.h"
#include "platform/host.h"

namespace zorv {
namespace {

using Sharing = TPackageTest;

// Parent and child refresh the same cache folder at once, 15 times each, with a new repo in every
// round so that nothing is remembered in memory. Each reader must see a whole index, whichever
// process unpacked it.
TEST_F(Sharing, TwoProcessesRefreshOneCache) {
  // The names are all alike, so the comparison turns on their number: an index cut short gives
  // fewer than 500.
  const TStrings names(500, "a");
  scratch.Write("Packages", IndexOf(names));
  const TFolderServer server(scratch.Path());
  const auto count_failures = [&] {
    int failures = 0;
    for (int round = 0; round < 15; ++round) {
      const auto repo = QuietRepo(server.Url(), scratch / "cache");
      const std::string error = ErrorOf([&] {
        if (const TUpdateResult result = repo->Update(true); !result) throw EError(result.message);
        if (Column(repo->GetIndex()->Entries()) != names) throw EError("incomplete index");
      });
      if (error == "(no error)") continue;
      WriteStandardOutput(error + "\n");
      ++failures;
    }
    return failures;
  };
  const pid_t child = fork();
  // _exit skips the destructors, which would otherwise remove the scratch folder while the parent
  // still uses it. An exit status keeps 8 bits, and at most 15 failures fit.
  if (child == 0) _exit(count_failures());
  EXPECT_EQ(count_failures(), 0);
  // The start value keeps a failed waitpid from passing for a success. A child ended by a signal
  // gives a status other than 0 as well.
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
}

TEST_F(Sharing, LinksAreFollowedButNotInCirclesNorToDelete) {
  TZorvPackage package = Sources();
  scratch.Write("outside/shared", "x");
  // From "data", ".." is the sources folder itself, so following it without a check would go round
  // as data/loop/data/loop and so on.
  ASSERT_EQ(symlink("..", package.SourceFile("data/loop").c_str()), 0);
  ASSERT_EQ(symlink("../outside", package.SourceFile("linked").c_str()), 0);
  SignPackage(package, Signer());
  EXPECT_TRUE(TZipReader(BuildPackage(package)).Find("linked/shared"));
  EXPECT_NO_THROW(CheckPackageSignature(package, checker));

  scratch.Write("outside/later", "x");
  // The added file is reported and left alone, because it is reached through a link and lies
  // outside the package. An extra file inside the folder would be deleted by this option.
  EXPECT_THAT(CheckFilesIntegrity(package, {.remove_extra_files = true}),
              ElementsAre(package.SourceFile("linked/later")));
  EXPECT_TRUE(FileExists(scratch / "outside/later"));
}

TEST_F(Sharing, AnUnreadableFileIsNeverSigned) {
  TZorvPackage package = Sources();
  SignPackage(package, Signer());
  // Its first bytes cannot be read, even by root.
  const std::string path = package.SourceFile("setup.py");
  ASSERT_TRUE(RemoveFile(path) && symlink("/proc/self/mem", path.c_str()) == 0);
  EXPECT_THAT(ERROR_OF(SignPackage(package, Signer())), HasSubstr(path));
  // The integrity check lists the unreadable file as a damaged one instead of throwing.
  EXPECT_THAT(CheckFilesIntegrity(package), ElementsAre(path));
}

// Opening a pipe can wait for a writer forever and /dev/zero has no end, so the refusal must come
// before any reading, or this test would hang.
TEST_F(Sharing, APipeOrADeviceAmongTheFilesRefusesThePackageAtOnce) {
  TZorvPackage package = Sources();
  const std::string path = package.SourceFile("data/special");
  for (const auto& make : std::initializer_list<std::function<int()>>{
           [&] { return mkfifo(path.c_str(), 0600); }, [&] { return symlink("/dev/zero", path.c_str()); }}) {
    ASSERT_EQ(make(), 0);
    EXPECT_THAT(ERROR_OF(SignPackage(package, Signer())),
                HasSubstr(Format("Unable to open %: it is a pipe, a device or a socket", path)));
    EXPECT_THAT(ERROR_OF(BuildPackage(package)), HasSubstr(path + " is not a file"));
    // The name has to be free again for the next kind of special file.
    ASSERT_TRUE(RemoveFile(path));
  }
}

// Another account may give a second name to a file that it cannot read: what a package publishes of it, its
// digest and its bytes, would tell what it holds. A second name of one's own file is read as any other.
TEST_F(Sharing, NothingIsPublishedOfASecondNameOfAnotherAccountsFile) {
  TZorvPackage package = Sources();
  const std::string secret = RootOnlyFile(scratch, "private/secret"),
                    path = package.SourceFile("data/secret");
  // A hard link shares the owner of its file, so changing it through either name changes it for
  // both.
  ASSERT_EQ(chown(secret.c_str(), TNobody::kId, TNobody::kId), 0);
  ASSERT_EQ(link(secret.c_str(), path.c_str()), 0);
  const std::string refusal = Format("Unable to read %: it is a second name of another account's file", path);
  EXPECT_THAT(ERROR_OF(SignPackage(package, Signer())), HasSubstr(refusal));
  EXPECT_THAT(ERROR_OF(BuildPackage(package)), HasSubstr(refusal));
  // The file still has two names and now belongs to root, the account that runs the test. The
  // owner therefore decides, and not the number of names.
  ASSERT_EQ(chown(secret.c_str(), 0, 0), 0);
  SignPackage(package, Signer());
  EXPECT_TRUE(TZipReader(BuildPackage(package)).Find("data/secret"));
}

}  // namespace
}  // namespace zorv

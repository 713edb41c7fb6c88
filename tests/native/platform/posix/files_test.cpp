#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "base/format.h"
#include "base/owners.h"
#include "native/posix/nobody.h"
#include "native/testing.h"

namespace zorv {
namespace {

// What another account may leave where a file of ours is about to be written.
TEST(PosixFiles, AnOwnFileTakesNothingOverFromOthers) {
  const TScratchFolder folder;
  const std::string victim = RootOnlyFile(folder, "victim");
  const std::string path = folder / "part";
  std::vector<TPlant> plants = PlantsOfNobody(path, victim);
  plants.insert(plants.end(),
                {{"a link", [&] { return symlink(victim.c_str(), path.c_str()); }},
                 {"a dangling link", [&] { return symlink((folder / "made").c_str(), path.c_str()); }},
                 {"a second name", [&] { return link(victim.c_str(), path.c_str()); }}});
  AfterEachPlant(plants, path, victim, [&] {
    const TFile file = TFile::OpenOwn(path);
    struct stat info {};
    ASSERT_EQ(fstat(static_cast<int>(file.Handle()), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(std::tie(info.st_size, info.st_uid, info.st_nlink),
              std::make_tuple(off_t{0}, geteuid(), nlink_t{1}));
    EXPECT_TRUE(file.HasItsName());
    EXPECT_EQ(FileStatus(victim)->kind, TFileKind::File);
    EXPECT_FALSE(FileExists(folder / "made"));
  });
  struct stat info {};
  ASSERT_EQ(stat(victim.c_str(), &info), 0);
  EXPECT_EQ(std::tie(info.st_mode, info.st_nlink), std::make_tuple(mode_t{S_IFREG | 0600}, nlink_t{1}));
}

using namespace std::chrono_literals;

// Every open by name: a link of another account is never followed, at the end of the path or on its way,
// and what is no regular file is refused at once, in every mode.
TEST(PosixFiles, OpensFollowOnlyTrustedLinksAndWaitOnNothing) {
  const TScratchFolder folder;
  const std::string secret = folder.Write("private/secret", "root only");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  folder.Write("theirs/kept", "");
  const auto plant = [&](const std::string& target, const std::string& path) {
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    ASSERT_EQ(lchown(path.c_str(), TNobody::kId, TNobody::kId), 0);
  };
  plant(secret, folder / "theirs/file");
  plant(folder / "private", folder / "theirs/folder");
  ASSERT_EQ(mkfifo((folder / "theirs/pipe").c_str(), 0666), 0);
  const std::pair<std::string, std::string> refusals[] = {
      {folder / "theirs/file", "theirs/file is a link of another account"},
      {folder / "theirs/folder/secret", "theirs/folder is a link of another account"},
      {folder / "theirs/pipe", "it is a pipe, a device or a socket"},
  };
  for (const auto& [path, reason] : refusals) {
    for (const TOpenMode mode : {TOpenMode::Read, TOpenMode::Update, TOpenMode::Append, TOpenMode::Overwrite,
                                 TOpenMode::CreateNew}) {
      SCOPED_TRACE(path + Format(" %", static_cast<int>(mode)));
      EXPECT_THAT(ERROR_OF(TFile(path, mode)), StartsWith("Unable to open " + path));
      if (mode != TOpenMode::CreateNew) {
        EXPECT_THAT(ERROR_OF(TFile(path, mode)), HasSubstr(reason));
      }
    }
  }
  const TDateTime date = FileStatus(secret)->modified;
  EXPECT_THAT(ERROR_OF(SetFileDateUtc(folder / "theirs/file", date + 1h)),
              HasSubstr("is a link of another account"));
  EXPECT_EQ(FileStatus(secret)->modified, date);
  EXPECT_THAT(ERROR_OF(TLockFile(folder / "theirs/pipe", 10s, 1ms)), HasSubstr("it is a pipe"));
  EXPECT_FALSE(TLockFile::IsHeldElsewhere(folder / "theirs/pipe"));
  // Only the replaced name changes: another account's link goes, and what it led to stays.
  StringToFile(folder / "theirs/file", "new");
  EXPECT_EQ(FileStatus(folder / "theirs/file", TLinks::Keep)->kind, TFileKind::File);
  EXPECT_EQ(FileToString(secret), "root only");
}

// The administrator's own links, even through a link to a folder, lead to one file, which is replaced where
// it lies, with its rights and beside its own lock.
TEST(PosixFiles, OwnLinksAreFollowedAndStay) {
  const TScratchFolder folder;
  const std::string real = folder.Write("real/settings.ini", "old");
  ASSERT_EQ(chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(chown(real.c_str(), 0, TNobody::kId), 0);
  ASSERT_EQ(mkdir((folder / "etc").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../real/settings.ini", (folder / "etc/settings.ini").c_str()), 0);
  ASSERT_EQ(symlink((folder / "real").c_str(), (folder / "by-folder").c_str()), 0);
  EXPECT_EQ(TOpenFolder::PlaceOf(folder / "etc/settings.ini").Path(), folder / "etc/../real/settings.ini");
  EXPECT_TRUE(IsSameFile(TOpenFolder::PlaceOf(folder / "by-folder/settings.ini").Path(), real));
  const TDateTime date = FileStatus(real)->modified + 1h;
  SetFileDateUtc(folder / "etc/settings.ini", date);
  EXPECT_EQ(FileStatus(real)->modified, date);
  StringToFile(folder / "etc/settings.ini", "new");
  StringToFile(folder / "by-folder/settings.ini", "newer");
  EXPECT_EQ(FileStatus(folder / "etc/settings.ini", TLinks::Keep)->kind, TFileKind::Link);
  struct stat info {};
  ASSERT_EQ(stat(real.c_str(), &info), 0);
  EXPECT_EQ(std::tie(info.st_mode, info.st_gid),
            std::make_tuple(mode_t{S_IFREG | 0640}, gid_t{TNobody::kId}));
  EXPECT_EQ(FileToString(folder / "etc/settings.ini"), "newer");
  EXPECT_THAT(ListFolder(folder / "etc"), ElementsAre(testing::Field(&TFolderEntry::name, "settings.ini")));
}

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

// Deeper than the descriptors that the process may hold, and longer than a path may be.
TEST(PosixFiles, ATreeDeeperThanTheDescriptorLimitIsRemoved) {
  const TScratchFolder folder;
  folder.Write("tree/f", "");
  TOpenFolder level(folder / "tree");
  for (int depth = 0; depth < 3000; ++depth) {
    level = level.Child("level");
    TFile(level, "file", TOpenMode::CreateNew).Close();
  }
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlimit lowered{.rlim_cur = 64, .rlim_max = limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  const bool removed = RemoveTree(folder / "tree");
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(FileStatus(folder / "tree", TLinks::Keep));
}

constexpr size_t kFiles = 20;

void Fill(const TScratchFolder& folder, std::string_view name) {
  for (size_t file = 0; file < kFiles; ++file) folder.Write(Format("%/f%", name, file), "x");
}

TEST(PosixFiles, ATreeLosesItsLinksButNothingThatTheyLeadTo) {
  const TScratchFolder folder;
  Fill(folder, "outside");
  const std::string outside = folder / "outside";
  folder.Write("tree/sub/inner/a", "a");
  ASSERT_EQ(symlink(outside.c_str(), (folder / "tree/sub/folder-link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/f0").c_str(), (folder / "tree/file-link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (folder / "top-link").c_str()), 0);

  EXPECT_TRUE(RemoveTree(folder / "tree"));
  EXPECT_TRUE(RemoveTree(folder / "top-link"));
  EXPECT_THAT(ListFolder(folder.Path()), ElementsAre(testing::Field(&TFolderEntry::name, "outside")));
  EXPECT_EQ(ListFolder(outside).size(), kFiles);
  EXPECT_FALSE(TOpenFolder::Open(folder / "missing"));
  EXPECT_FALSE(TOpenFolder::Open(outside + "/f0"));
}

// The other account owns the tree's top folder, and keeps exchanging a sub-folder of the module's with a link
// to a folder that only the module may change, whose files have the same names.
TEST(PosixFiles, AFolderThatAnotherAccountSwapsForALinkIsNotFollowed) {
  const TScratchFolder folder;
  const std::string tree = folder / "tree", victim = folder / "victim";
  Fill(folder, "victim");
  const std::string sub = tree + "/sub", link = tree + "/link";
  for (int round = 0; round < 300 && ListFolder(victim).size() == kFiles; ++round) {
    RemoveTree(tree);
    Fill(folder, "tree/sub");
    ASSERT_EQ(chown(tree.c_str(), TNobody::kId, TNobody::kId), 0);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    const TNobody swapper([&] {
      for (;;) renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
    });
    // Once it has begun.
    for (int look = 0; look < 1'000'000 && FileStatus(link, TLinks::Keep)->kind == TFileKind::Link; ++look) {
    }
    RemoveTree(tree);
  }
  EXPECT_EQ(ListFolder(victim).size(), kFiles);
}

// Another account that opens each new entry of the folder as it appears reads nothing of a private file's
// rewrite: the new file is its owner's alone until it has the old one's permissions.
TEST(PosixFiles, ARewriteOfAPrivateFileShowsOthersNothing) {
  const TScratchFolder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  const std::string path = folder.Write("settings.ini", "password=old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  int seen[2];
  ASSERT_EQ(pipe2(seen, O_NONBLOCK), 0);
  const TNobody watcher([&] {
    const int watch = inotify_init1(0);
    const int held = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY);
    inotify_add_watch(watch, folder.Path().c_str(), IN_CREATE);
    write(seen[1], "w", 1);
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t size = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (const int opened = openat(held, event->name, O_RDONLY); opened >= 0) write(seen[1], "r", 1);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  });
  char ready = 0;
  for (int wait = 0; wait < 5000 && read(seen[0], &ready, 1) != 1; ++wait) usleep(1000);
  ASSERT_EQ(ready, 'w');
  const mode_t mask = umask(022);
  for (int round = 0; round < 600; ++round) {
    TFileReplacement replacement(path);
    replacement.File().Write("password=secret");
    replacement.Commit(TDurability::MayBeLost);
  }
  umask(mask);
  char read_by_them[64];
  EXPECT_EQ(read(seen[0], read_by_them, sizeof read_by_them), -1);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  close(seen[0]);
  close(seen[1]);
}

// A folder is made through the folder that holds it: below another account's link nothing is made.
TEST(PosixFiles, NoFolderIsMadeWhereAnotherAccountsLinkLeads) {
  const TScratchFolder folder;
  const std::string link = LinkOfNobodyToAPrivateFolder(folder);
  EXPECT_THAT(ERROR_OF(CreateFolder(link + "/new")), HasSubstr("F/x is a link of another account"));
  EXPECT_THAT(ERROR_OF(EnsureFolder(link + "/new/deeper")), HasSubstr("F/x is a link of another account"));
  EXPECT_TRUE(ListFolder(folder / "private").empty());
  // The administrator's own link is followed.
  ASSERT_EQ(lchown(link.c_str(), 0, 0), 0);
  EnsureFolder(link + "/new/deeper");
  EXPECT_TRUE(FolderExists(folder / "private/new/deeper"));
  EXPECT_FALSE(CreateFolder(link));
}

// A link that another account swaps in after the walk is refused by the rule's own words.
TEST(PosixFiles, ALinkFoundAtTheOpenIsRefusedAsAnotherAccounts) {
  const TScratchFolder folder;
  const std::string secret = RootOnlyFile(folder, "secret");
  const std::string link = folder / "theirs";
  ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), TNobody::kId, TNobody::kId), 0);
  const TOpenFolder held(folder.Path());
  for (const TOpenMode mode : {TOpenMode::Read, TOpenMode::Update, TOpenMode::Overwrite}) {
    EXPECT_THAT(ERROR_OF(TFile(held, "theirs", mode)), HasSubstr("theirs is a link of another account"));
  }
  EXPECT_EQ(FileToString(secret), "root only");
}

// On a volume that gives every new file one owner, what this account made before is its own still, and a
// download by an ordinary account writes through the handle that made its file.
TEST(PosixFiles, AVolumeWithAForcedOwnerKeepsOnesOwnFiles) {
  const TScratchFolder folder;
  const std::string disk = folder / "disk", mount = folder / "mount";
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(mount.c_str(), 0755), 0);
  const std::string command =
      Format("bindfs --force-user=% --force-group=% '%' '%'", TNobody::kId, TNobody::kId, disk, mount);
  ASSERT_EQ(std::system(command.c_str()), 0) << "bindfs";
  const TScopeExit unmount([&] { std::system(Format("fusermount -u '%'", mount).c_str()); });
  const std::string log = mount + "/zorv.log";
  for (int start = 0; start < 3; ++start) {
    TFile file = TFile::OpenOwn(log, TFile::TOwnMode::Append);
    file.Write("line\n");
    file.Close();
  }
  EXPECT_EQ(FileToString(log), "line\nline\nline\n");
  // Another account's file on an ordinary volume is still not taken over.
  const std::string theirs = folder.Write("theirs.log", "theirs\n");
  ASSERT_EQ(chown(theirs.c_str(), TNobody::kId, TNobody::kId), 0);
  ASSERT_EQ(chown(folder.Path().c_str(), TNobody::kId, TNobody::kId), 0);
  TFile::OpenOwn(theirs, TFile::TOwnMode::Append).Write("ours\n");
  ASSERT_EQ(chown(folder.Path().c_str(), 0, 0), 0);
  EXPECT_EQ(FileToString(theirs), "ours\n");
}

}  // namespace
}  // namespace zorv

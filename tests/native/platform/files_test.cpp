/*
 * Real files in a TScratchFolder are written, replaced, locked, listed and removed, and what is
 * left on disk is then checked. Two rules recur: a refused operation must leave the old content
 * and no extra entry, and a handle is closed or reset before a step that needs the name free. The
 * tables near the end test functions on Windows attributes, error codes and path text, with no
 * files involved.
 */
#include "platform/files.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <tuple>

#include "base/format.h"
#include "native/testing.h"
#include "platform/entry_rules.h"
#include "platform/paths.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

TEST(Files, AReplacementThatIsNotCommittedChangesNothing) {
  const TScratchFolder folder;
  const std::string path = folder.Write("文件.txt", "old");
  // The temporary ends with this statement, before any Commit, so its text never reaches the path.
  TFileReplacement(path).File().Write("lost");
  EXPECT_EQ(FileToString(path), "old");

  // A reader that is open during the replacement goes on reading the old content, because the new
  // one arrives as another file under the same name.
  TFile reader(path, TOpenMode::Read);
  StringToFile(path, "new");
  EXPECT_EQ(FileToString(path), "new");
  char seen[8];
  EXPECT_EQ(std::string_view(seen, reader.Read(seen)), "old");
  reader.Close();
  ASSERT_EQ(ListFolder(folder.Path()).size(), 1u);
  EXPECT_EQ(ListFolder(folder.Path())[0].name, "文件.txt");
}

TEST(Files, SizesAbove4GiBAndDatesAfter2038) {
  const TScratchFolder folder;
  const std::string path = folder / "sparse";
  TFile file(path, TOpenMode::CreateNew);
  // The offset exceeds 32 bits: cut to that width, 5,000,000,000 would become 705,032,704. The gap
  // before it is never written, and the three bytes after it give the size of 5,000,000,003.
  file.Seek(5'000'000'000);
  file.Write("end");
  char tail[8];
  EXPECT_EQ(std::string_view(tail, file.ReadAt(5'000'000'001, tail)), "nd");
  file.Close();

  const TDateTime time = *TDateTime::FromIsoText("2050-07-01T12:34:56");
  SetFileDateUtc(path, time);
  EXPECT_EQ(FileAgeUtc(path), time);
  EXPECT_EQ(FileStatus(path)->size, 5'000'000'003);
}

TEST(Files, AChangeShowsWhenSizeAndDateStay) {
  const TScratchFolder folder;
  const std::string path = folder.Write("a", "old");
  const TDateTime date = *TDateTime::FromIsoText("2024-03-14T15:09:26");
  SetFileDateUtc(path, date);
  const TFileStatus before = *FileStatus(path);
  // Update writes over the first three bytes, so the size stays 3, and the date is then put back.
  // Only the changed field still tells the two states apart, so a cache that compares id, size and
  // date alone would miss the edit.
  TFile(path, TOpenMode::Update).Write("new");
  SetFileDateUtc(path, date);
  const TFileStatus after = *FileStatus(path);
  EXPECT_EQ(std::tie(after.id, after.size, after.modified),
            std::tie(before.id, before.size, before.modified));
  EXPECT_NE(after.changed, before.changed);
}

TEST(Files, NamesThatAreTakenStayUntouched) {
  const TScratchFolder folder;
  const std::string a = folder.Write("x/y/a", "a"), b = folder.Write("x/b", "b");
  EXPECT_FALSE(RenameWithoutReplacing(a, b));
  EXPECT_THAT(ERROR_OF(TFile(b, TOpenMode::CreateNew)), HasSubstr(b));
  EXPECT_THROW(EnsureFolder(folder / "x/b/c"), EError);
  EXPECT_EQ(FileToString(b), "b");
  EXPECT_TRUE(IsSameFile(b, folder / "x/y/../b"));
  EXPECT_FALSE(IsSameFile(a, b));

  EXPECT_TRUE(RemoveTree(folder / "x"));
  EXPECT_THAT(ListFolder(folder.Path()), IsEmpty());
}

TEST(Files, ModesKeepOrDropTheContent) {
  const TScratchFolder folder;
  const std::pair<TOpenMode, std::string_view> cases[] = {
      {TOpenMode::Update, "Xld"}, {TOpenMode::Append, "oldX"}, {TOpenMode::Overwrite, "X"}};
  for (const auto& [mode, content] : cases) {
    // Each round starts from old again. Overwrite has to stay last, as the resize below expects a
    // file that holds just X.
    TFile file(folder.Write("a", "old"), mode);
    file.Write("X");
    file.Sync();
    EXPECT_EQ(file.Size(), std::ssize(content));
    EXPECT_EQ(FileToString(file.Path()), content);
  }
  TFile(folder / "a", TOpenMode::Update).Resize(3);
  // The explicit length is needed, since a view of the bare literal would end at the first zero
  // byte.
  EXPECT_EQ(FileToString(folder / "a"), std::string_view("X\0\0", 3));
}

TEST(Files, PathsLongerThan260Characters) {
  const TScratchFolder folder;
  // Each name has 200 characters, within the usual limit of 255 for one name, while the path as a
  // whole passes 260.
  const std::string deep = folder / JoinUrl({std::string(200, 'a'), std::string(200, 'b')});
  EnsureFolder(deep);
  StringToFile(JoinPath({deep, "é"}), "old", TAccess::OwnerOnly);
  StringToFile(JoinPath({deep, "é"}), "new");
  EXPECT_EQ(FileToString(deep + "/./é"), "new");
  EXPECT_EQ(ListFolder(deep).size(), 1u);
  EXPECT_TRUE(RemoveTree(folder.Path()));
}

TEST(Files, AFileNeverReplacesAFolder) {
  const TScratchFolder folder;
  const std::string kept = folder.Write("x/kept", "kept");
  EXPECT_THROW(StringToFile(folder / "x", "new"), ESystemError);
  EXPECT_FALSE(RemoveFile(folder / "x"));
  EXPECT_THROW(ListFolder(folder / "missing"), ESystemError);
  EXPECT_EQ(FileToString(kept), "kept");
  // The single entry is x itself: the failed replacement left no file of its own behind.
  EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);
}

TEST(Files, AnOwnFileIsKeptAndAMissingOneMade) {
  const TScratchFolder folder;
  TFile kept = TFile::OpenOwn(folder.Write("kept", "abc"));
  EXPECT_EQ(kept.Size(), 3);
  // OpenOwn keeps the content and starts at its beginning, so abc becomes Xbc.
  kept.Write("X");
  EXPECT_TRUE(kept.Status().IsSameFileAs(*FileStatus(folder / "kept")));
  EXPECT_FALSE(kept.Status().IsSameFileAs(TFile::OpenOwn(folder / "made").Status()));
  kept.Close();
  EXPECT_EQ(FileToString(folder / "kept"), "Xbc");
  EXPECT_EQ(FileToString(folder / "made"), "");

  // A folder is neither opened nor emptied.
  const std::string inside = folder.Write("folder/inside", "inside");
  EXPECT_THAT(ERROR_OF(TFile::OpenOwn(folder / "folder")), HasSubstr(folder / "folder"));
  EXPECT_EQ(FileToString(inside), "inside");
}

TEST(LockFile, AProbeTellsWhetherItIsHeldAndLeavesTheFileAsItIs) {
  const TScratchFolder folder;
  const std::string path = folder / "a.lock";
  EXPECT_FALSE(TLockFile::IsHeldElsewhere(path));
  EXPECT_FALSE(FileExists(path));
  // A writer that ended left it behind.
  folder.Write("a.lock", "");
  EXPECT_FALSE(TLockFile::IsHeldElsewhere(path));
  EXPECT_TRUE(FileExists(path));
  {
    // The leftover file does not stop a new holder, for the lock counts and not the file's
    // existence. A second object in the same process is refused as well, and the end of the scope
    // releases the lock and removes the file.
    const TLockFile held(path, 0s, 1ms);
    ASSERT_TRUE(held.IsHeld());
    EXPECT_TRUE(TLockFile::IsHeldElsewhere(path));
    EXPECT_FALSE(TLockFile(path, 0s, 1ms).IsHeld());
  }
  EXPECT_FALSE(FileExists(path));
}

// Somebody deleted the lock file of a holder, and another took the name: the first holder's end leaves the
// second's lock in place, so that a third waits for it.
TEST(LockFile, AHolderRemovesOnlyItsOwnFile) {
  const TScratchFolder folder;
  const std::string path = folder / "a.lock";
  std::optional<TLockFile> first(std::in_place, path, 0s, 1ms);
  ASSERT_TRUE(first->IsHeld());
  ASSERT_TRUE(RemoveFile(path));
  std::optional<TLockFile> second(std::in_place, path, 0s, 1ms);
  // If this removed whatever bears the name, the second holder's file would go, and a third could
  // make a new one and lock it while the second still holds its own.
  first.reset();
  // On Windows the name stays taken until the first holder has let go.
  if (!second->IsHeld()) second.emplace(path, 0s, 1ms);
  ASSERT_TRUE(second->IsHeld());
  EXPECT_TRUE(FileExists(path));
  EXPECT_TRUE(TLockFile::IsHeldElsewhere(path));
  EXPECT_FALSE(TLockFile(path, 0s, 1ms).IsHeld());
  second.reset();
  EXPECT_FALSE(FileExists(path));
}

// No wait would help, and the system's reason tells what to mend.
TEST(LockFile, WhatCannotBeALockFileFailsAtOnceWithTheReason) {
  const TScratchFolder folder;
  folder.Write("folder.lock/kept", "");
  for (const std::string& path : {folder / "folder.lock", folder / "missing/a.lock"}) {
    const std::string error = ERROR_OF(TLockFile(path, 10s, 1ms));
    EXPECT_THAT(error, StartsWith("Unable to open " + path + ": "));
    // The reason's wording depends on the system, so the test only asks for some text after the
    // colon.
    EXPECT_GT(error.size(), ("Unable to open " + path + ": ").size());
  }
  EXPECT_TRUE(FolderExists(folder / "folder.lock"));
  EXPECT_FALSE(TLockFile::IsHeldElsewhere(folder / "folder.lock"));
}

TEST(Files, AnOpenFolderTakesOneNameAtATime) {
  const TScratchFolder folder;
  folder.Write("file", "x");
  const TOpenFolder root(folder.Path());
  // Child makes the folder when it is missing, but refuses a file of that name; OpenFolder, tested
  // further down, gives nothing in both cases.
  const TOpenFolder child = root.Child("a").Child("b");
  EXPECT_EQ(child.Path(), JoinPath({folder.Path(), "a", "b"}));
  EXPECT_TRUE(FolderExists(child.Path()));
  EXPECT_TRUE(root.IsOwnedByThisAccount());
  // Where a folder is expected, a file is refused as such, and not as a failure of the system.
  for (const auto& open : std::initializer_list<std::function<void()>>{
           [&] { root.Child("file"); }, [&] { TOpenFolder(folder / "file", TLinks::Keep); }}) {
    // ESystemError is caught first so that a system failure is not mistaken for the intended
    // refusal in the EError handler.
    try {
      open();
      ADD_FAILURE() << "a file opened as a folder";
    } catch (const ESystemError& error) {
      ADD_FAILURE() << error.what();
    } catch (const EError& error) {
      EXPECT_THAT(error.what(), HasSubstr("is a link or a file"));
    }
  }

  // It gets a duplicate because child is still needed for the checks that follow. Before Commit
  // the name does not exist, and afterwards no working file remains beside it.
  TFileReplacement replacement(child.Duplicate(), "new");
  replacement.File().Write("new");
  EXPECT_FALSE(child.StatusOf("new"));
  replacement.Commit();
  EXPECT_EQ(FileToString(JoinPath({child.Path(), "new"})), "new");
  EXPECT_EQ(child.StatusOf("new")->kind, TFileKind::File);
  EXPECT_EQ(TFile(child, "new", TOpenMode::Read).Size(), 3);
  EXPECT_EQ(ListFolder(child.Path()).size(), 1u);
  EXPECT_TRUE(child.Remove("new"));
  EXPECT_FALSE(child.Remove("new"));
  // No name is no entry: never the folder itself.
  EXPECT_FALSE(child.Remove(""));
  EXPECT_FALSE(child.StatusOf(""));
  EXPECT_TRUE(FolderExists(child.Path()));
}

TEST(Files, AnOpenFolderListsAndRemovesWhatItHolds) {
  const TScratchFolder folder;
  // More than one reading of a listing takes on Windows.
  for (int index = 0; index < 600; ++index)
    folder.Write(Format("many/%-%", std::string(100, 'n'), index), "");
  folder.Write("many/é/a", "abc");
  std::optional<TOpenFolder> many = TOpenFolder::Open(folder / "many");
  ASSERT_TRUE(many);
  const std::vector<TFolderEntry> listed = many->List();
  const std::vector<TFolderEntry> named = ListFolder(folder / "many");
  ASSERT_EQ(listed.size(), 601u);
  ExpectSameEntries(listed, named);
  // The folder é is last because its first UTF-8 byte, 0xC3, is above that of n, so front is one
  // of the 600 files and can serve as the non-folder below.
  EXPECT_EQ(listed.back().status.kind, TFileKind::Folder);

  EXPECT_FALSE(many->OpenFolder(listed.front().name));
  EXPECT_FALSE(many->OpenFolder("missing"));
  EXPECT_FALSE(many->Remove("é"));
  {
    // The scope closes the inner folder before its own removal, since on Windows an open handle
    // can keep the name in place.
    const std::optional<TOpenFolder> inner = many->OpenFolder("é");
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Path(), folder / "many/é");
    EXPECT_THAT(inner->List(), ElementsAre(testing::Field(&TFolderEntry::name, "a")));
    EXPECT_TRUE(inner->Remove("a"));
  }
  EXPECT_TRUE(many->Remove("é"));
  EXPECT_TRUE(many->Remove(listed.front().name));
  EXPECT_FALSE(many->Remove(listed.front().name));
  many.reset();
  EXPECT_EQ(ListFolder(folder / "many").size(), 599u);
}

// Windows' reparse points: only those that stand for another name are links. The others are entered and
// removed as what they seem.
TEST(Files, AReparsePointIsALinkOnlyWhenItStandsForAnotherName) {
  constexpr uint32_t kFolder = 0x10, kReparsePoint = 0x400, kArchive = 0x20;
  const std::tuple<const char*, uint32_t, uint32_t, TFileKind> cases[] = {
      {"symbolic link", kReparsePoint, 0xA000000C, TFileKind::Link},
      {"junction", kFolder | kReparsePoint, 0xA0000003, TFileKind::Link},
      {"folder link", kFolder | kReparsePoint, 0xA000000C, TFileKind::Link},
      {"cloud placeholder", kFolder | kReparsePoint, 0x9000101A, TFileKind::Folder},
      {"OneDrive folder", kFolder | kReparsePoint, 0x80000021, TFileKind::Folder},
      {"projected folder", kFolder | kReparsePoint, 0x9000001C, TFileKind::Folder},
      {"deduplicated file", kArchive | kReparsePoint, 0x80000013, TFileKind::File},
      {"Unix socket", kReparsePoint, 0x80000023, TFileKind::File},
      {"plain folder", kFolder, 0, TFileKind::Folder},
      // A listing gives the size of extended attributes in the tag's place when there is no reparse point.
      {"file with extended attributes", kArchive, 0xA000000C, TFileKind::File},
  };
  // Windows marks tags that stand for another name with bit 0x20000000: 0xA0000003 has it,
  // 0x9000101A and 0x80000021 do not. The tag counts only when the attributes contain
  // kReparsePoint, so the last row is a file despite a link's tag.
  for (const auto& [name, attributes, tag, kind] : cases)
    EXPECT_EQ(KindOfEntry(attributes, tag), kind) << name;
}

// Only a system or volume that lacks the newer way falls back to the older one; a refusal stays one.
TEST(Files, OnlyAMissingInformationClassFallsBack) {
  for (const uint32_t missing : {1u, 50u, 87u, 124u}) EXPECT_TRUE(LacksInformationClass(missing)) << missing;
  // Denied, shared, not empty, not found, write-protected.
  for (const uint32_t refusal : {5u, 32u, 145u, 2u, 19u})
    EXPECT_FALSE(LacksInformationClass(refusal)) << refusal;
}

TEST(Paths, JoinAndSplit) {
  EXPECT_EQ(JoinUrl({"http://a/", "b", "/c/"}), "http://a/b/c");
  EXPECT_EQ(JoinUrl({"", "b", ""}, true), "b/");
  // A drive's root keeps its backslash, because C: alone means the current folder of that drive.
  EXPECT_EQ(ParentPath("C:\\a"), "C:\\");
  EXPECT_EQ(ParentPath("/a//b"), "/a");
  EXPECT_EQ(FileExtension("a.b/c"), "");
  // The length of 4 carries the zero byte and the x along. Functions that take C strings would
  // stop at the zero and see the parent folder.
  EXPECT_FALSE(IsSafeRelativePath(std::string_view("..\0x", 4)));
}

}  // namespace
}  // namespace zorv

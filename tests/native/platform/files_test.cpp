#include "platform/files.h"

#include "native/testing.h"
#include "platform/paths.h"

namespace zorv {
namespace {

TEST(Files, AReplacementThatIsNotCommittedChangesNothing) {
  const TScratchFolder folder;
  const std::string path = folder.Write("文件.txt", "old");
  TFileReplacement(path).File().Write("lost");
  EXPECT_EQ(FileToString(path), "old");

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

TEST(Paths, JoinAndSplit) {
  EXPECT_EQ(JoinUrl({"http://a/", "b", "/c/"}), "http://a/b/c");
  EXPECT_EQ(JoinUrl({"", "b", ""}, true), "b/");
  EXPECT_EQ(ParentPath("C:\\a"), "C:\\");
  EXPECT_EQ(ParentPath("/a//b"), "/a");
  EXPECT_EQ(FileExtension("a.b/c"), "");
  EXPECT_FALSE(IsSafeRelativePath(std::string_view("..\0x", 4)));
}

}  // namespace
}  // namespace zorv

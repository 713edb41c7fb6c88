#include "archive/zip_reader.h"
#include "common/log_setup.h"
#include "native/testing.h"
#include "platform/find_files.h"

namespace zorv {
namespace {

TEST(Log, LevelWordsChooseWhatIsWritten) {
  const TScratchFolder folder;
  TLogFamily family("TTestLog");
  SetLogFamilyLevel(family, "warning", "other", folder.Path());
  SetLogFamilyLevel(family, "", "name.txt", folder / "logs");
  family.Log(sllInfo, "hidden");
  family.Log(sllWarning, "seen %", "1\nforged");
  SetLogFamilyLevel(family, "DEBUG", "name", folder / "logs");
  family.Log(sllWarning, "hidden");
  const std::string text = FileToString(folder / "logs/name.log");
  EXPECT_THAT(text, testing::EndsWith(" warn  seen 1 forged\n"));
  EXPECT_EQ(std::ranges::count(text, '\n'), 1);
}

TEST(Log, FullFilesAreArchivedAndTheOldestDropOut) {
  const TScratchFolder folder;
  {
    // Two writers stand for two processes. On Windows a removed file keeps its name until both let go of it.
    const TLogRotation rotation{.size = 4, .count = 2};
    TLogFile writers[] = {{folder / "a.log", rotation}, {folder / "a.log", rotation}};
    for (int line = 0; line < 7; ++line) writers[line % 2].Append(Format("%\n", line));
  }
  ASSERT_THAT(FindFiles(folder.Path(), "*", {.full_paths = false}),
              ElementsAre("a.1.zip", "a.2.zip", "a.log"));
  EXPECT_EQ(FileToString(folder / "a.log"), "6\n");
  for (const auto& [name, lines] : {std::pair("a.1.zip", "4\n5\n"), {"a.2.zip", "2\n3\n"}}) {
    TZipReader archive(folder / name);
    EXPECT_EQ(archive.Read(*archive.Find("a.log")), lines);
  }
  EXPECT_NO_THROW(TLogFile(folder / "a.log/impossible", {}).Append("x"));
}

}  // namespace
}  // namespace zorv

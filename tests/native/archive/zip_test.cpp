#include <random>

#include "archive/unzip.h"
#include "archive/zip_writer.h"
#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

TStrings NamesOf(const TZipReader& reader) {
  TStrings names;
  for (const TZipEntry& entry : reader.Entries()) names.push_back(entry.name);
  return names;
}

std::string Noise(size_t size) {
  std::string bytes(size, '\0');
  std::ranges::generate(bytes, std::minstd_rand());
  return bytes;
}

std::string WriteSample(const TScratchFolder& folder) {
  SetFileDateUtc(folder.Write("source", std::string(5000, 'a')),
                 *TDateTime::FromIsoText("2020-02-03T04:05:06"));
  TZipWriter writer(folder / "a.zip");
  writer.AddBytes("ZORV\\control", "old");
  writer.AddFile("data/é.txt", folder / "source");
  writer.AddBytes("stored", std::string(600'000, 'b'), TZipMethod::Stored);
  writer.AddFolder("empty");
  writer.Commit();
  return folder / "a.zip";
}

TEST(Zip, ARewriteCopiesAllButSomeEntriesAsTheyAre) {
  const TScratchFolder folder;
  const std::string path = WriteSample(folder);
  TZipWriter writer(path);
  writer.KeepEntriesExcept(TStrings{"zorv\\CONTROL"});
  writer.AddBytes("ZORV/control", "new");
  writer.Commit();

  TZipReader reader(path);
  ASSERT_THAT(NamesOf(reader), ElementsAre("data/é.txt", "stored", "empty/", "ZORV/control"));
  EXPECT_EQ(reader.Read(*reader.Find("zorv\\Control")), "new");
  EXPECT_EQ(reader.Read(*reader.Find("stored")), std::string(600'000, 'b'));
  EXPECT_EQ(reader.Find("stored")->compressed_size, 600'000u);
  EXPECT_LT(reader.Entries()[0].compressed_size, 100u);
  EXPECT_EQ(FileAgeUtc(reader.Extract(reader.Entries()[0], folder / "out")), FileAgeUtc(folder / "source"));
  EXPECT_THAT(ERROR_OF(reader.Read(reader.Entries()[0], 4999)), HasSubstr("more than 4999 bytes"));
  EXPECT_EQ(reader.Find("empty"), nullptr);
}

TEST(Zip, ArchivesInMemory) {
  const TScratchFolder folder;
  const TZipReader source(WriteSample(folder));
  TZipWriter writer;
  writer.AddBytes("zorv/CONTROL", "first");
  writer.CopyEntry(source, *source.Find("ZORV/control"));
  EXPECT_THROW(writer.AddBytes("../x", ""), EZipError);
  TZipReader reader = TZipReader::FromBytes(writer.Commit());
  EXPECT_EQ(reader.Read(*reader.Find("zorv/CONTROL")), "old");
  EXPECT_THAT(NamesOf(TZipReader::FromBytes(TZipWriter().Commit())), IsEmpty());
}

// Past 2038 too: a date travels from a file into an entry, through each copy of it, and back to a file.
TEST(Zip, EntriesKeepTheirDatesWhereverTheyGo) {
  const TScratchFolder folder;
  const TStrings dates{"1980-01-02T00:00:00", "2030-05-06T07:08:10", "2037-12-31T23:59:58",
                       "2038-06-01T12:00:00", "2040-02-29T01:02:04", "2100-12-31T22:00:00"};
  TZipWriter writer(folder / "dated.zip");
  for (const std::string& date : dates) {
    SetFileDateUtc(folder.Write(date.substr(0, 4), date), *TDateTime::FromIsoText(date));
    writer.AddFile(date.substr(0, 4), folder / date.substr(0, 4));
  }
  writer.Commit();
  const auto expect_dates = [&](TZipReader reader, std::string_view stage) {
    ASSERT_EQ(reader.Entries().size(), dates.size()) << stage;
    for (const TZipEntry& entry : reader.Entries()) {
      EXPECT_EQ(entry.modified.IsoText(), reader.Read(entry)) << stage;
      EXPECT_EQ(FileAgeUtc(reader.Extract(entry, folder / "out")), entry.modified) << stage;
    }
  };
  expect_dates(TZipReader(folder / "dated.zip"), "new");

  TZipWriter rewrite(folder / "dated.zip");
  rewrite.KeepEntriesExcept({});
  rewrite.Commit();
  expect_dates(TZipReader(folder / "dated.zip"), "rewritten");

  const TZipReader rewritten(folder / "dated.zip");
  TZipWriter copy;
  for (const TZipEntry& entry : rewritten.Entries()) copy.CopyEntry(rewritten, entry);
  expect_dates(TZipReader::FromBytes(copy.Commit()), "copied");
}

TEST(Zip, AFailedWriteLeavesTheOldArchive) {
  struct ECanceled {};
  const TScratchFolder folder;
  const std::string path = WriteSample(folder);
  const std::string before = FileToString(path);
  for (const int stop_at : {0, 30, 100}) {
    TZipWriter writer(path);
    writer.KeepEntriesExcept({});
    writer.AddBytes("noise", Noise(100'000));
    writer.SetProgress([&](std::string_view, int percent) {
      if (percent >= stop_at) throw ECanceled();
    });
    EXPECT_THROW(writer.Commit(), ECanceled);
  }
  TZipWriter writer(path);
  writer.AddFile("gone", folder / "source");
  RemoveFile(folder / "source");
  EXPECT_THAT(ERROR_OF(writer.Commit()), StartsWith("Unable to open " + folder / "source"));
  EXPECT_EQ(FileToString(path), before);
  EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);
}

TEST(Zip, ExtractionReportsAndCanBeCanceled) {
  const TScratchFolder folder;
  TZipReader reader(WriteSample(folder));
  std::vector<int> percents;
  reader.SetProgress([&](std::string_view, int percent) { percents.push_back(percent); });
  reader.Read(*reader.Find("stored"));
  EXPECT_THAT(percents, ElementsAre(43, 87, 100));

  reader.SetProgress([](std::string_view name, int) { throw EError("Canceled " + std::string(name)); });
  EXPECT_EQ(ERROR_OF(reader.Extract(*reader.Find("stored"), folder / "out")), "Canceled stored");
  EXPECT_THAT(ListFolder(folder / "out"), IsEmpty());
}

TEST(Zip, UnzipAllToExtractsNothingOfAnArchiveWithAnUnsafeName) {
  const TScratchFolder folder;
  const std::string path = WriteSample(folder);
  for (const std::string name : {"../ored", "/stored", "C:tored", "a\\..\\.."}) {
    folder.Write("bad.zip", ReplaceAll(FileToString(path), "stored", name.substr(0, 6)));
    EXPECT_EQ(ERROR_OF(UnzipAllTo(folder / "bad.zip", folder / "out")),
              "Error extracting file from zip " + name.substr(0, 6));
    EXPECT_FALSE(FolderExists(folder / "out"));
  }
  UnzipAllTo(path, folder / "out");
  EXPECT_EQ(FileToString(folder / "out/ZORV/control"), "old");
  EXPECT_TRUE(FolderExists(folder / "out/empty"));
}

}  // namespace
}  // namespace zorv

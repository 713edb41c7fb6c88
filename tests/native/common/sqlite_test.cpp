#include "common/sqlite.h"

#include <filesystem>

#include "base/format.h"
#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

// Where SQLite keeps what it writes beside the database, by the journal mode that uses it.
struct TCompanion {
  const char* journal_mode;
  const char* suffix;
};
constexpr TCompanion kCompanions[] = {{"delete", "-journal"}, {"wal", "-wal"}, {"wal", "-shm"}};

// From UTF-8, which the system's paths need not be in.
std::filesystem::path NativePath(const std::string& path) { return std::u8string(path.begin(), path.end()); }

// A database with the table t and the journal mode.
std::string MakeDatabase(const TScratchFolder& folder, const char* journal_mode) {
  const std::string path = folder / "db.sqlite";
  TSqliteConnection connection(path, TSqliteAccess::Create);
  connection.Execute("create table t(x)");
  connection.Execute(Format("pragma journal_mode=%", journal_mode));
  return path;
}

TEST(Sqlite, WritesNothingThroughASecondNameOfAFileBesideTheDatabase) {
  for (const auto& [journal_mode, suffix] : kCompanions) {
    SCOPED_TRACE(suffix);
    const TScratchFolder folder;
    const std::string kept = folder.Write("kept", "kept bytes");
    const std::string path = MakeDatabase(folder, journal_mode);
    std::filesystem::create_hard_link(NativePath(kept), NativePath(path + suffix));
    {
      TSqliteConnection connection(path, TSqliteAccess::Write);
      connection.Execute("insert into t values(1)");
      const TJsonArray rows = connection.Execute("select x from t");
      ASSERT_EQ(rows.size(), 1U);
      EXPECT_EQ(rows.front()["x"], 1);
    }
    EXPECT_TRUE(FileToString(kept) == "kept bytes") << "SQLite wrote into the file";
  }
}

TEST(Sqlite, NeitherWritingNorReadingCreatesAMissingDatabase) {
  const TScratchFolder folder;
  for (const TSqliteAccess access : {TSqliteAccess::Read, TSqliteAccess::Write}) {
    EXPECT_THAT(ERROR_OF(TSqliteConnection(folder / "absent.sqlite", access)), HasSubstr("absent.sqlite"));
    EXPECT_FALSE(FileStatus(folder / "absent.sqlite", TLinks::Keep));
  }
}

}  // namespace
}  // namespace zorv

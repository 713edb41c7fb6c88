/*
 * Tests the local SQLite store of named parameters: its values and types, its read-only mode, its
 * sharing with other processes and the choice of its file. Values go in through SetParam or
 * SetParamVariant and come back through GetParam as JSON, or through GetParamText as text. ExecSQL
 * serves reads and ExecSQLChanges serves writes, and the tests rely on that division.
 */
#include "common/local_db.h"

#include "base/format.h"
#include "common/base_dir.h"
#include "common/run.h"
#include "native/python.h"
#include "native/testing.h"
#include "platform/files.h"

namespace zorv {
namespace {

constexpr char kCreateParams[] =
    "create table zorv_params(id integer primary key, name, value, ptype, create_date)";

TEST(LocalDB, InMemoryKeepsItsContentBetweenReadsAndWrites) {
  TZorvLocalDB db(":memory:");
  // The object counts as read-only until its first write and is writable afterwards, as the check
  // below shows.
  EXPECT_TRUE(db.IsReadOnly());
  db.SetParam("a", "{\"x\": [1]}");
  EXPECT_EQ(db.GetParam("a"), R"({"x": [1]})"_json);
  // This is not valid JSON, so it has to come back unchanged, with its backslash, line break and
  // quotes.
  db.SetParam("a", "C:\\new\n\"line\"");
  EXPECT_FALSE(db.IsReadOnly());
  EXPECT_EQ(db.GetParamText("a"), "C:\\new\n\"line\"");
  EXPECT_EQ(db.GetParamText("b", "none"), "none");
  // Refused although the database is writable by now, because ExecSQL is the reading path.
  EXPECT_THROW(db.ExecSQL("delete from zorv_params"), ESqliteError);

  // The table name contains a quote, a semicolon and a comment mark, so DumpTables works only if
  // it quotes names.
  db.ExecSQLChanges(R"(create table "x"";--" as select 1.5 as a, ? as b)", {nullptr});
  const TJsonObject tables = db.DumpTables();
  EXPECT_THAT(tables.Names(), ElementsAre("zorv_params", "zorv_localstatus", "zorv_package",
                                          "zorv_audit_data", "zorv_publicstatus", "x\";--"));
  EXPECT_EQ(tables["x\";--"], R"([{"a": 1.5, "b": null}])"_json);
  EXPECT_EQ(db.QueryRows("select name from sqlite_master", 2).size(), 2u);
  EXPECT_EQ(db.DeleteParam("a"), 1);
  EXPECT_EQ(db.DeleteParam("a"), 0);
}

TEST(LocalDB, ReadOnlyRefusesWritesUnlessACallbackTakesThem) {
  TZorvLocalDB plain(":memory:", {}, true);
  EXPECT_EQ(ERROR_OF(plain.SetParam("a", "1")), "Database :memory: is opened in read only mode");

  TJson seen;
  TZorvLocalDB routed(
      ":memory:", [&](const std::string& name, const TJson& value) { seen.Set(name, value); }, true);
  routed.SetParam("a", "[1]");
  routed.SetParam("b", "text");
  EXPECT_EQ(seen, R"({"a": [1], "b": "text"})"_json);
  // The callback took the write and nothing was stored, so the default 7 is returned. Deleting is
  // not passed to the callback and still throws.
  EXPECT_EQ(routed.GetParam("a", 7), 7);
  EXPECT_THROW(routed.DeleteParam("a"), EError);
}

TEST(LocalDB, SharesItsFileWithPython) {
  const TScratchFolder folder;
  TZorvLocalDB db(folder / "db/a.sqlite");
  const auto python = [&](std::string_view code) {
    return RunAndWait(PythonCommand(Format("import sqlite3; db = sqlite3.connect('db/a.sqlite'); %", code)),
                      {.child = {.working_folder = folder.Path()}});
  };
  // This bare table has no unique name, which lets the script insert "abc" twice.
  db.ExecSQLChanges(kCreateParams);
  python(
      "db.executemany('insert into zorv_params(name, value, ptype) values (?,?,?)', [('a_f', '1.5', "
      "'float'), "
      "('a_i', '7', 'int'), ('a_b', b'raw', 'bytes'), ('a_t', 'true', 'bool'), ('a_n', None, 'json'), "
      "('abc', '1', 'str'), ('abc', '2', 'str')]); db.commit()");
  // Only the star is a wildcard. If the underscore were one too, "a_*" would also match "abc", and
  // "%" would match everything.
  EXPECT_EQ(TJson(db.ListParams(TStrings{"a_*", "%"})),
            R"({"a_b": "raw", "a_f": 1.5, "a_i": 7, "a_n": null, "a_t": true})"_json);
  // Of the two rows the later one counts. The type str keeps "2" a text instead of a number.
  EXPECT_EQ(db.GetParam("abc"), "2");

  db.SetParamVariant("abc", R"({"é": 1})"_json);
  // One row is left: the write replaced both duplicates, and another process can see it.
  EXPECT_EQ(Trim(python("print(db.execute('select value, ptype, length(create_date) from zorv_params "
                        "where name=?', ['abc']).fetchall())")),
            R"([('{"é":1}', 'json', 19)])");
  EXPECT_THROW(db.ExecSQL("delete from zorv_params"), ESqliteError);
  EXPECT_EQ(db.GetParam("abc"), R"({"é": 1})"_json);
}

TEST(LocalDB, AReadCreatesNoFile) {
  const TScratchFolder folder;
  TZorvLocalDB db(folder / "db/absent.sqlite");
  EXPECT_THROW(db.GetParam("a"), ESqliteError);
  EXPECT_FALSE(FileExists(folder / "db/absent.sqlite"));
}

TEST(LocalDB, ADatabaseRemovedOnceFoundIsNotMadeAgainEmpty) {
  const TScratchFolder folder;
  const std::string path = folder / "db.sqlite";
  {
    // The block closes this connection before the store opens the file.
    TSqliteConnection connection(path, TSqliteAccess::Create);
    connection.Execute(kCreateParams);
  }
  TZorvLocalDB db(path);
  db.SetParam("a", "1");
  EXPECT_EQ(db.GetParam("a"), 1);
  ASSERT_TRUE(RemoveFile(path));
  // The file was there before, so a write must fail rather than create an empty database in its
  // place.
  EXPECT_THAT(ERROR_OF(db.SetParam("b", "2")), HasSubstr("db.sqlite"));
  EXPECT_FALSE(FileStatus(path, TLinks::Keep));
}

TEST(LocalDB, AWriteThatKeepsFailingLosesNothing) {
  TZorvLocalDB db(":memory:");
  db.SetParam("a", "1");
  // In SQLite, raise(fail) stops the statement but undoes nothing done earlier. The old value
  // survives only if SetParam takes back its own steps.
  db.ExecSQLChanges("create trigger t before insert on zorv_params begin select raise(fail, 'full'); end");
  EXPECT_EQ(ERROR_OF(db.SetParam("a", "2")), "full");
  EXPECT_EQ(db.GetParam("a"), 1);
}

TEST(LocalDB, IsFoundThroughTheSettingsFile) {
  const TScratchFolder folder;
  // The base folder and the configuration name are shared by the whole process, so both are put
  // back at the end.
  const std::string base_dir = GetZorvBaseDir();
  SetZorvBaseDir(folder.Path());
  SetZorvConfigFileName(folder / "a.ini");
  EXPECT_EQ(GetLocalDBPath(), ":memory:");
  // Both files exist in the second round, and the one below "private" wins.
  for (const char* name : {"db/zorvdb.sqlite", "private/db/zorvdb.sqlite"}) {
    const std::string path = folder.Write(name, "");
    EXPECT_EQ(GetLocalDBPath(), path);
  }
  folder.Write("a.ini", "[global]\ndbpath=" + folder / "own");
  // A configured path without a file gives the in-memory database, not one of the two files found
  // before.
  EXPECT_EQ(GetLocalDBPath(), ":memory:");
  const std::string own = folder.Write("own", "");
  EXPECT_EQ(GetLocalDBPath(), own);
  SetZorvBaseDir(base_dir);
  SetZorvConfigFileName("");
}

}  // namespace
}  // namespace zorv

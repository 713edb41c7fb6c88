/*
 * Covers reading and rewriting ini files, the lock between writers, and the settings built on top.
 * ChangeIniFile applies a callback to the parsed file and writes the result back under a lock file
 * named after the path plus ".lock"; readers take no lock. The timing tests hold that lock
 * themselves or leave a stale one, and use a second thread as the other party.
 */
#include "common/ini_file.h"

#include <future>
#include <thread>

#include "base/format.h"
#include "common/settings.h"
#include "native/testing.h"
#include "platform/files.h"
#include "platform/find_files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

TEST(IniFile, ReadsItsDialect) {
  const TScratchFolder folder;
  const THyxInifiles ini(folder.Write("a.ini",
                                      "\xEF\xBB\xBF[ Main ]\r\n Key = a=b ; c "
                                      "\r\nkey=2\n;off=1\nyes=ON\nno=Off\nbig=4294967296\n[main]\nx=1"));
  // The value starts after the first equals sign, and a semicolon inside it starts no comment. Of
  // repeated keys and sections the first one counts, so key=2 and the second [main] are ignored.
  EXPECT_EQ(ini.ReadString("main", "KEY"), "a=b ; c");
  EXPECT_FALSE(ini.ValueExists("main", ";off") || ini.ValueExists("main", "x"));
  // "key" holds no boolean word, so each call returns its own default: true here and false in the
  // next line.
  EXPECT_TRUE(ini.ReadBool("main", "yes", false) && ini.ReadBool("main", "key", true));
  EXPECT_FALSE(ini.ReadBool("main", "no", true) || ini.ReadBool("main", "key", false));
  // 4294967296 is 2^32 and does not fit an int; the default 7 is returned, not a truncated 0.
  EXPECT_EQ(ini.ReadInteger("main", "big", 7), 7);
  EXPECT_EQ(ini.ReadInt64("main", "big", 7), 4294967296);
}

TEST(IniFile, ARewriteKeepsWhatWasNotChanged) {
  const TScratchFolder folder;
  const std::string path = folder.Write(
      "a.ini",
      "\xEF\xBB\xBF; top\n[a]\nKey = 1\nnoise\nflag=yes\nold=1\nOLD=2\n\n; about b\n[b]\nx=1\n[c]\nlast=");
  ChangeIniFile(path, [](THyxInifiles& ini) {
    // "yes" already means true, so nothing is written and the spelling stays. In the next line an
    // absent key that would get its default is not added either.
    EXPECT_FALSE(IniWriteBoolIfChanged(ini, "a", "flag", true, false));
    EXPECT_FALSE(IniWriteStringIfChanged(ini, "z", "absent", "default", "default"));
    // The new value equals the default, but the file says 1, so it has to be written.
    EXPECT_TRUE(IniWriteIntegerIfChanged(ini, "A", "key", 2, 2));
    // Removes both spellings, old and OLD; a leftover one would become the value that is read.
    ini.DeleteKey("a", "old");
    ini.WriteFloat("a", "new", 1.5);
    ini.EraseSection("B");
    ini.WriteString("c", "last", "v");
    ini.WriteBool("d", "on", true);
    // Each of the three would read back as something else: the line break would open a [global]
    // section, "key=other" would set "key", and "[global" with "]" would form the line [global=],
    // which looks like a section header.
    EXPECT_THROW(ini.WriteString("a", "key", "x\n[global]"), EError);
    EXPECT_THROW(ini.WriteString("a", "key=other", "x"), EError);
    EXPECT_THROW(ini.WriteString("a", "[global", "]"), EError);
  });
  // The new key stands after the last one of its section, before the blank line. The comment above
  // [b] outlives the section, since it lies within [a].
  EXPECT_EQ(
      FileToString(path),
      "\xEF\xBB\xBF; top\n[a]\nKey = 2\nnoise\nflag=yes\nnew=1.5\n\n; about b\n[c]\nlast=v\n\n[d]\non=1\n");
}

TEST(IniFile, LookupsFollowTheChanges) {
  const TScratchFolder folder;
  const std::string path = folder.Write("a.ini", "[a]\nk=1\nK=2\n[b]\nx=1\n[A]\nk=3\n");
  ChangeIniFile(path, [](THyxInifiles& ini) {
    ini.DeleteKey("a", "k");
    EXPECT_FALSE(ini.ValueExists("a", "K"));
    ini.WriteString("a", "k", "4");
    ini.EraseSection("b");
    EXPECT_FALSE(ini.SectionExists("B"));
    ini.WriteString("b", "x", "2");
    // The lookup ends at the first [a], where the new key was put. The later [A] is not merged and
    // keeps k=3 in the file.
    EXPECT_EQ(ini.ReadString("A", "K"), "4");
  });
  EXPECT_EQ(FileToString(path), "[a]\nk=4\n[A]\nk=3\n\n[b]\nx=2\n");
  ChangeIniFile(path, [](THyxInifiles& ini) {
    // Unlike a lookup, erasing takes every section of that name, so [A] goes as well.
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
  });
  EXPECT_EQ(FileToString(path), "[b]\nx=2\n");
}

void SetValue(const std::string& path, std::string_view value) {
  ChangeIniFile(path, [&](THyxInifiles& ini) { ini.WriteString("a", "k", value); });
}

// Processes take the lock as threads do, and have their own test.
TEST(IniFile, AWriterWaitsForTheOthersAndAReaderForNobody) {
  const TScratchFolder folder;
  const std::string path = folder.Write("a.ini", "[a]\nk=1\n");
  // A writer that ended meanwhile left its lock file behind.
  folder.Write("a.ini.lock", "");
  SetValue(path, "2");
  EXPECT_THAT(FindFiles(folder.Path(), "*", {.full_paths = false}), ElementsAre("a.ini"));

  // Declared outside the block on purpose: the destructor of a future from std::async waits for
  // its task. Inside, it would run before the lock is released, and the writer could never finish.
  std::future<void> writer;
  {
    const TLockFile held(path + ".lock", 0s, 1ms);
    ASSERT_TRUE(held.IsHeld());
    writer = std::async(std::launch::async, [&] { SetValue(path, "3"); });
    EXPECT_EQ(writer.wait_for(300ms), std::future_status::timeout);
    EXPECT_EQ(IniReadString(path, "a", "k"), "2");
    // What is there already needs no lock.
    SetValue(path, "2");
  }
  // Also rethrows whatever the writer threw.
  writer.get();
  EXPECT_EQ(FileToString(path), "[a]\nk=3\n");
  EXPECT_THAT(FindFiles(folder.Path(), "*", {.full_paths = false}), ElementsAre("a.ini"));

  const std::string elsewhere = JoinPath({folder / "missing", "a.ini"});
  EXPECT_THAT(
      ERROR_OF(SetValue(elsewhere, "1")),
      StartsWith(Format("Unable to change settings file %: Unable to open %.lock: ", elsewhere, elsewhere)));
}

// On Windows a replacement may leave the name empty for a moment while others have the file open; on Linux
// it never does.
TEST(IniFile, AReaderLooksAgainForAMissingFileOnlyWhereAReplacementCanCauseIt) {
  const TScratchFolder folder;
  const std::string path = folder / "a.ini";
  EXPECT_FALSE(IniFileExists(path));
  // Plays the writer at work: only a held lock gives a reader reason to look again.
  const TLockFile held(path + ".lock", 0s, 1ms);
  ASSERT_TRUE(held.IsHeld());
  // The plus signs turn the lambdas into plain function pointers, so that both have one type and
  // fit in the list.
  for (const auto read : {+[](const std::string& path) { return IniFileExists(path); },
                          +[](const std::string& path) { return IniReadBool(path, "a", "k", false); }}) {
    std::future<void> writer = std::async(std::launch::async, [&] {
      std::this_thread::sleep_for(50ms);
      StringToFile(path, "[a]\nk=1\n");
    });
    EXPECT_EQ(read(path), RenameReplacingMayLeaveNameMissing());
    // Waits for the writer before the removal; the file could otherwise appear afterwards and
    // spoil the next round.
    writer.get();
    RemoveFile(path);
  }
  // Not for long: a writer may hold the lock for a while.
  EXPECT_FALSE(IniFileExists(path) || IniReadBool(path, "a", "k", false));
}

// A lock file that nobody holds may be left over from a writer that ended: a reader does not look again.
TEST(IniFile, AReaderPassesOverALockFileThatNobodyHolds) {
  const TScratchFolder folder;
  const std::string path = folder / "a.ini";
  folder.Write("a.ini.lock", "");
  std::future<void> writer = std::async(std::launch::async, [&] {
    std::this_thread::sleep_for(300ms);
    StringToFile(path, "[a]\nk=1\n");
  });
  // The file appears only after 300 ms, so both calls must have answered before that.
  EXPECT_FALSE(IniFileExists(path) || IniReadBool(path, "a", "k", false));
  writer.get();
  EXPECT_TRUE(IniFileExists(path) && IniReadBool(path, "a", "k", false));
}

TEST(Settings, ANamedSectionIsReadOnTopOfGlobal) {
  const TScratchFolder folder;
  const std::string path = folder.Write("a.ini", R"([global]
zorvservice_port=1
http_proxy=proxy
zorv_server=https://server/
maturities=DEV, PROD
peercache_server_enable=off
peercache_secret=s
[named]
peercache_server_enable=on
[repository]
repo_url=
zorv_server=https://server/zorv
)");
  TZorvSettings settings;
  settings.LoadFromIniFile(path, "named");
  EXPECT_EQ(settings.zorvservice_port, 1);
  // A proxy in the file is not used unless it is switched on. The empty repo_url of this section
  // is derived from zorv_server instead.
  EXPECT_EQ(settings.http_proxy, "");
  EXPECT_EQ(settings.repo_url, "https://server/zorv");
  EXPECT_EQ(settings.peercache_secret.Reveal(), "s");
  // The list is split at the comma without trimming, so " PROD" keeps its space and does not stand
  // for "PROD", which follows as its own entry.
  EXPECT_THAT(settings.maturities, ElementsAre("DEV", " PROD", "PROD"));
  EXPECT_FALSE(settings.peercache_settings.options.Has(pcoNoServer));
  EXPECT_EQ(settings.file_date, FileAgeUtc(path));

  settings.LoadFromIniFile(path, "repository");
  // The key is present but empty, and that counts: no URL is derived from zorv_server.
  EXPECT_EQ(settings.repo_url, "");
  settings.LoadFromIniFile(folder / "missing");
  // A missing file resets the settings, so no secret survives from the earlier load.
  EXPECT_TRUE(settings.peercache_secret.Empty());
}

}  // namespace
}  // namespace zorv

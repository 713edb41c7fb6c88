/*
 * Login, file search and firmware identity are checked mainly against inputs that the tests
 * control: scoped variables, a scratch folder and a table built in memory.
 */
#include "base/encoding.h"
#include "native/environment.h"
#include "native/testing.h"
#include "platform/account.h"
#include "platform/find_files.h"
#include "platform/smbios.h"

namespace zorv {
namespace {

TEST(Account, TheLoginNamesItsDomain) {
  const TScopedVariable user("USERNAME", "Ann"), computer("COMPUTERNAME", "PC");
  // A domain is lower-cased. Without one, a logon server that equals the computer's own name apart
  // from case gives the ending @. and the server dc gives the bare user name.
  const char* cases[][3] = {
      {"AD.Example", R"(\\dc)", "Ann@ad.example"}, {"", R"(\\pc)", "Ann@."}, {"", "dc", "Ann"}};
  for (const auto& [domain, server, login] : cases) {
    const TScopedVariable dns("USERDNSDOMAIN", domain), logon("LOGONSERVER", server);
    EXPECT_EQ(LoginFromEnvironment(), login);
  }
  EXPECT_THAT(GetCurrentUserSid(), StartsWith("S-1-"));
}

TEST(FindFiles, ListsAFoldersOwnEntriesFirst) {
  const TScratchFolder folder;
  for (const char* name : {"a/x.crt", "b.CRT", "c.pem", "d.crt/e"}) folder.Write(name, "");
  // The pattern ignores case, and the folder d.crt is not returned as a file though its name
  // matches.
  EXPECT_THAT(FindFiles(folder.Path(), "*.crt", {.recursive = true}),
              ElementsAre(folder / "b.CRT", folder / "a/x.crt"));
  EXPECT_THAT(FindFiles(folder.Path(), "*.*", {.full_paths = false, .files = false, .folders = true}),
              ElementsAre("a", "d.crt"));
  EXPECT_THAT(FindFiles(folder / "missing", "*"), IsEmpty());
}

TEST(Smbios, GivesTheSystemsIdentity) {
  TSmbiosTable table{.major = 3,
                     .data = *FromHex("000400000000"
                                      "0118010001000002"
                                      "33221100554477668899aabbccddeeff"
                                      "4d00"
                                      "20534e310000")};
  EXPECT_EQ(GetBiosUuid(table), "00112233-4455-6677-8899-AABBCCDDEEFF");
  EXPECT_EQ(GetBiosSerialNumber(table), "SN1");
  // Cut by one byte at a time until nothing is left, the table has to give an empty string each
  // time, never a partial uuid.
  while (!table.data.empty()) {
    table.data.pop_back();
    EXPECT_EQ(GetBiosUuid(table), "");
  }
}

}  // namespace
}  // namespace zorv

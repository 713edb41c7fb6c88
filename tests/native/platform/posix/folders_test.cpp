/*
 * Sets environment variables for one scope at a time and checks the folders and the login that the
 * POSIX code derives from them or from the user database.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include "native/environment.h"
#include "native/testing.h"
#include "platform/account.h"

namespace zorv {
namespace {

TEST(PosixFolders, TheTemporaryOneFollowsTheFirstVariableThatIsSet) {
  using TValues = std::array<std::optional<std::string>, 3>;
  // An empty value counts as unset: {"", "/b/", "/c"} passes over TEMP and gives "/b", without the
  // trailing slash.
  const std::pair<TValues, const char*> cases[] = {{{"/a", "/b", "/c"}, "/a"},
                                                   {{"", "/b/", "/c"}, "/b"},
                                                   {{std::nullopt, std::nullopt, "/c"}, "/c"},
                                                   {{"", std::nullopt, ""}, "/tmp"}};
  for (const auto& [values, folder] : cases) {
    const TScopedVariable temp("TEMP", values[0]), tmp("TMP", values[1]), tmpdir("TMPDIR", values[2]);
    EXPECT_EQ(SystemTempFolder(), folder);
  }
}

TEST(PosixFolders, WithoutHomeTheUserDatabaseNamesTheUserAndTheFolder) {
  const passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  // XDG_CONFIG_HOME is cleared as well, since a value set there could decide the folder before the
  // database's home does.
  const TScopedVariable home("HOME", std::nullopt), config("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(UserConfigFolder(), std::string(entry->pw_dir) + "/.config");
  EXPECT_EQ(GetCurrentUserLogin(), std::string(entry->pw_name) + "@.");
}

}  // namespace
}  // namespace zorv

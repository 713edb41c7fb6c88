#include "platform/folders.h"

#include "native/environment.h"
#include "native/testing.h"

namespace zorv {
namespace {

TEST(PosixFolders, TheTemporaryOneFollowsTheFirstVariableThatIsSet) {
  using TValues = std::array<std::optional<std::string>, 3>;
  const std::pair<TValues, const char*> cases[] = {{{"/a", "/b", "/c"}, "/a"},
                                                   {{"", "/b/", "/c"}, "/b"},
                                                   {{std::nullopt, std::nullopt, "/c"}, "/c"},
                                                   {{"", std::nullopt, ""}, "/tmp"}};
  for (const auto& [values, folder] : cases) {
    const TScopedVariable temp("TEMP", values[0]), tmp("TMP", values[1]), tmpdir("TMPDIR", values[2]);
    EXPECT_EQ(SystemTempFolder(), folder);
  }
}

}  // namespace
}  // namespace zorv

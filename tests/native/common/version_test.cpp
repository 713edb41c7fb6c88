#include "common/version.h"

#include "native/testing.h"

namespace zorv {
namespace {

TEST(Version, ParsesPrintsAndIncrements) {
  EXPECT_THAT(ParseVersion("1.2-56").parts, ElementsAre(1, 2, -1, -1, 56));
  EXPECT_EQ(VersionToString(ParseVersion("1.2.3.4-56"), {vpMinor, vpBuild}), "1.3.4");
  for (const std::string text : {"1.2.3.4.5", "1.a", "", "1\n"}) {
    EXPECT_EQ(ERROR_OF(ParseVersion(text)), text + " is not a valid version string");
  }
  for (const char* text : {"1.2-beta", "2147483648"}) EXPECT_THROW(ParseVersion(text), EConvertError);

  const auto next = [](const char* text, TVersionPart part) {
    return VersionToString(IncrementVersionPart(ParseVersion(text), part));
  };
  EXPECT_EQ(next("1.2", vpUnknow), "1.3");
  EXPECT_EQ(next("1.2-7", vpUnknow), "1.2-8");
  EXPECT_EQ(next("1.2-7", vpMajor), "2.2-7");
  EXPECT_EQ(ERROR_OF(next("1.2", vpPatch)), "Cannot incrementing a missing version part");
  EXPECT_THROW(next("2147483647", vpMajor), EError);
}

TEST(Version, Compares) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"1.10", "1.9", 1},  {"1.2", "1.2.0", 0},       {"1.2", "1.2.0.1", -1},
      {"1.a", "1.b", -1},  {"", "0.1", -1},           {"1.0-10", "1.0-9", 1},
      {"1.0", "1.0-0", 0}, {"1.0-rc1", "1.0-rc2", 0}, {"1-9", "2-1", -1}};
  for (const auto& [a, b, order] : cases) {
    EXPECT_EQ(CompareVersionStrings(a, b), order) << a << " " << b;
    EXPECT_EQ(CompareVersionStrings(b, a), -order) << a << " " << b;
  }
  EXPECT_EQ(CompareVersionStrings("1.2.3", "1.2.9", 2), 0);
  EXPECT_EQ(CompareVersionStrings("1-1", "1-2", 0, false), 0);
}

}  // namespace
}  // namespace zorv

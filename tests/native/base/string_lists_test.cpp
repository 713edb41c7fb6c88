#include "base/string_lists.h"

#include "native/testing.h"

namespace zorv {
namespace {

TEST(StringLists, KeepOrderAndCountCharacters) {
  TStrings list = SplitLines("a\r\n\nb\ra\nc");
  EXPECT_THAT(StrArrayIntersect(list, TStrings{"a"}), ElementsAre("a", "a"));
  EXPECT_FALSE(StrArrayAppend(list, "x", false, TStrings{"x"}));
  StrArrayAddUnique(list, TStrings{"", "b", "", "d"});
  StrArrayRemove(list, "a", false);
  EXPECT_THAT(StrArrayRemoveValues(list), ElementsAre("b", "a", "c", "d"));
  EXPECT_EQ(PadLeftUtf8("é", 3, ".") + PadRightUtf8("long", 2), "..élong");
  EXPECT_EQ(PadRightUtf8("é", 7, "·"), "é······");  // a fill of two bytes, doubled and then cut
  EXPECT_EQ(PadLeftUtf8("", 100'000, "x"), std::string(100'000, 'x'));
  EXPECT_TRUE(IsAlphaNumChar(U'é'));
  EXPECT_FALSE(IsAlphaNumChar(U'×'));
}

}  // namespace
}  // namespace zorv

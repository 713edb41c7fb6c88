#include "base/string_lists.h"

#include <limits>
#include <new>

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

// A padding whose size in bytes passes the largest size is refused, never cut to what is left of it.
TEST(StringLists, PaddingTooLargeForMemoryIsRefused) {
  constexpr size_t kMax = std::numeric_limits<size_t>::max();
  for (const size_t width : {kMax / 3 + 2, kMax / 2 + 1, kMax}) {
    EXPECT_THROW(PadLeftUtf8("", width, "€"), std::bad_alloc) << width;
    EXPECT_THROW(PadRightUtf8("a", width, "😀"), std::bad_alloc) << width;
  }
}

}  // namespace
}  // namespace zorv

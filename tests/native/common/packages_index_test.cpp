#include "common/packages_index.h"

#include "native/testing.h"

namespace zorv {
namespace {

TEST(PackagesIndex, BothFormsReadBothLineEnds) {
  const std::string text =
      " stray\npackage : a \n# note\ndescription: one\n  two \n \nsize: 12 \ninstalled_size: 1.5\n\n\n"
      "description_fr: un\nurl: 1\nurl: http://x\n\npackage: c\nno colon\n\npackage: unread\n";
  const TJson expected = R"([
      {"package": "a", "description": "one\n two\n", "size": 12, "_repo": "r", "_localized_description": "one\n two\n"},
      {"description_fr": "un", "url": "http://x", "_repo": "r", "_localized_description": "un"},
      {"package": "c", "_repo": "r", "_localized_description": null}])"_json;
  for (const auto parse : {ParsePackagesIndexToJson, ParsePackagesIndexToDocVariant}) {
    for (const char* line_end : {"\n", "\r\n"}) {
      EXPECT_EQ(TJson(parse(ReplaceAll(text, "\n", line_end), {.repo_name = "r", .language = "fr"})),
                expected);
    }
  }
  EXPECT_EQ(TJson(ParsePackagesIndexToJson("a: 1\rb: 2")), R"([{"a": "1", "b": "2"}])"_json);
  EXPECT_EQ(TJson(ParsePackagesIndexToDocVariant("a: 1\rb: 2")), R"([{"a": "1\rb: 2"}])"_json);
}

TEST(PackagesIndex, CutsNothingShortAndCanBeCanceled) {
  struct TCanceling : TDefaultProgressNotification {
    void Progress(int64_t position, int64_t total) override { calls.insert(calls.end(), {position, total}); }
    bool GetCanceled() override { return true; }
    std::vector<int64_t> calls;
  } progress;
  const std::string key(300, 'k'), value(2 << 20, 'v'), text = key + ":" + value + "\nb: 1";
  EXPECT_TRUE(ParsePackagesIndexToJson(text).at(0)[key] == value);
  EXPECT_EQ(ERROR_OF(ParsePackagesIndexToDocVariant(text, {.progress = &progress})),
            "Action canceled by user");
  EXPECT_THAT(progress.calls, ElementsAre(0, 2, 2, -1));
  EXPECT_THROW(ParsePackagesIndexToJson("a: 1", {.progress = &progress}), EZorvUserCanceled);
}

TEST(PackagesIndex, AnEmptyKeyIsAKeyToo) {
  for (const auto parse : {ParsePackagesIndexToJson, ParsePackagesIndexToDocVariant}) {
    EXPECT_EQ(TJson(parse(": v\n w\nb: 1\n\n x\nc:", {})), R"([{"": "v\nw", "b": "1"}, {"c": ""}])"_json);
  }
}

TEST(PackagesIndex, ACancelGivesTheRecordsReadSoFar) {
  struct TCancelingLate : TDefaultProgressNotification {
    void Progress(int64_t position, int64_t) override { mebibytes = position; }
    bool GetCanceled() override { return mebibytes > 0; }
    int64_t mebibytes = 0;
  };
  const std::string text = "a: 1\n\nb: 2\nc: 3\n#" + std::string(1 << 20, 'x') + "\nd: 4\n";
  const std::pair<decltype(&ParsePackagesIndexToJson), TJson> cases[] = {
      {ParsePackagesIndexToJson, R"([{"a": "1", "_repo": "r"}, {"b": "2"}])"_json},
      {ParsePackagesIndexToDocVariant, R"([{"a": "1", "_repo": "r"}])"_json},
  };
  for (const auto& [parse, read] : cases) {
    TCancelingLate progress;
    try {
      parse(text, {.repo_name = "r", .progress = &progress});
      ADD_FAILURE() << "not canceled";
    } catch (const EPackagesIndexCanceled& error) {
      EXPECT_EQ(TJson(error.records), read);
      EXPECT_STREQ(error.what(), "Action canceled by user");
    }
  }
}

}  // namespace
}  // namespace zorv

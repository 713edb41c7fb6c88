#include "base/format.h"
#include "base/json_conversions.h"
#include "base/json_text.h"
#include "native/testing.h"

namespace zorv {
namespace {

TEST(Json, KeepsOrderAndExactNumbersAndTheLastOfRepeatedNames) {
  const TJson value =
      ParseJson(R"( {"b":1, "a":[1e3,-0.1,18446744073709551616,"\u00e9\u0001/"], "b":{}, "B":null} )");
  EXPECT_EQ(JsonToText(value), R"({"b":{},"a":[1000.0,-0.1,18446744073709551616,"é\u0001/"],"B":null})");
  EXPECT_EQ(JsonToIndentedText(R"({"a":[1],"b":[]})"_json, " "), "{\n \"a\": [\n  1\n ],\n \"b\": []\n}");
}

TEST(Json, RefusesWhatIsNotOneValue) {
  for (const std::string& text :
       TStrings{"", "{", "[1,]", "[] x", std::string("[]\0x", 4), std::string(100'000, '[')}) {
    EXPECT_FALSE(TryParseJson(text)) << text.substr(0, 9);
  }
}

TEST(Json, QuotesWholeCharactersOfTheStart) {
  const auto repeat = [](std::string_view piece, int count) {
    std::string text;
    while (count-- > 0) text += piece;
    return text;
  };
  const std::string stray = "\x80", e_acute = "é", long_a = std::string(99, 'x') + e_acute;
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"a\"b", R"("a\"b")"},
      {std::string(100, 'x'), Format(R"("%")", std::string(100, 'x'))},
      {std::string(101, 'x'), Format(R"("%" and 1 bytes more)", std::string(100, 'x'))},
      // A character that would cross the limit is left out whole.
      {long_a, Format(R"("%" and 2 bytes more)", std::string(99, 'x'))},
      // Bytes that start no character count one each, and so does a valid character before them.
      {"a" + repeat(stray, 1000), Format(R"("a%" and 901 bytes more)", repeat(stray, 99))},
      {repeat(stray, 101), Format(R"("%" and 1 bytes more)", repeat(stray, 100))},
      {repeat(stray, 2'000'000), Format(R"("%" and 1999900 bytes more)", repeat(stray, 100))},
      {repeat(e_acute, 60), Format(R"("%" and 20 bytes more)", repeat(e_acute, 50))},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(QuoteByStart(text), quoted) << text.substr(0, 9);
  EXPECT_EQ(QuoteByStart("abc", 0), R"("" and 3 bytes more)");
}

TEST(Json, FindsMembersOfLargeObjectsAfterChanges) {
  TJsonObject object;
  for (int i = 0; i < 1000; ++i) object.Set(std::to_string(i), i);
  object.Set("500", "new");
  EXPECT_TRUE(object.Remove("0"));

  const TJsonObject copy = object;
  EXPECT_EQ(copy.size(), 999u);
  EXPECT_EQ(copy.begin()[499].value, "new");
  EXPECT_EQ(copy["999"], 999);
  EXPECT_FALSE(copy.Has("0"));
}

TEST(Json, CopiesKeepWhetherUnknownNamesAreAnswered) {
  TJsonObject small{{"a", 1}}, large;
  for (int i = 0; i < 20; ++i) large.Add(std::to_string(i), i);
  for (TJsonObject* object : {&small, &large}) {
    object->SetAnswersUnknownNames();
    TJsonObject copy;
    copy = *object;
    EXPECT_TRUE(TJsonObject(copy).AnswersUnknownNames());
    EXPECT_EQ(copy.Find(copy.end()[-1].name), &copy.end()[-1].value);
  }
  EXPECT_FALSE(TJsonObject(TJsonObject{{"a", 1}}).AnswersUnknownNames());
}

TEST(Json, FiltersMembersByEachDirectionsRule) {
  const TJson source = R"([{"a":{"a":1,"b":2},"b":3}])"_json;
  TJson tree = TJsonArray();
  DocVariantToSuperObject(source, tree, TStrings{"a"});
  EXPECT_EQ(tree, R"([{"a":{"a":1}}])"_json);
  EXPECT_EQ(SuperObjectToDocVariant(source, TStrings{"a"}), R"([{"a":{"a":1,"b":2}}])"_json);

  EXPECT_EQ(ERROR_OF(DocVariantToSuperObject("{}"_json, tree)),
            "Bad Superobject target type. stObject expected");
  EXPECT_THAT(ERROR_OF(SuperObjectToDocVariant(1)), StartsWith("Unsupported source Superobject type."));
  EXPECT_THAT(VariantToStringArray("a,,b"), ElementsAre("a", "b"));
  EXPECT_THAT(VariantToStringArray(R"(["a,b","",2])"_json), ElementsAre("a,b", "2"));
}

}  // namespace
}  // namespace zorv

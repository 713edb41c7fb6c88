#include "common/names.h"

#include "common/date_texts.h"
#include "native/testing.h"

namespace zorv {
namespace {

TEST(Names, AreMadeSafe) {
  EXPECT_EQ(RemoveAccents("Élève Œuvre ß×", true), "Eleve OEuvre ss×");
  EXPECT_EQ(MakeSafeFileName(" ../a:b*\t.txt "), "_ab.txt");
  EXPECT_EQ(MakeSafeFileName("./."), "_");
  EXPECT_EQ(HashFromFileName("a_b/c_1_" + std::string(40, 'f') + ".zorv"), std::string(40, 'f'));
  EXPECT_EQ(HashFromFileName("c_0123456789.zorv"), "");
  EXPECT_EQ(HashFromFileName("c_" + std::string(40, 'g') + ".cab"), "");
}

TEST(DateTexts, Durations) {
  for (const auto& [text, seconds] :
       {std::pair{"2H", 7200}, {"90", 5400}, {"1w", 604800}, {"5s", 5}, {"", 0}}) {
    EXPECT_EQ(DurationToSeconds(text), seconds);
  }
  for (const char* bad : {"h", "1.5h", "9999999w"}) EXPECT_THROW(DurationToSeconds(bad), EConvertError);
}

TEST(DateTexts, ReadAndWrite) {
  const TDateTime time = TDateTime::FromUnixSeconds(4'107'542'399);
  EXPECT_EQ(ParseDateTimeText("2100-02-28 23:59:59.5+02:00"), time);
  EXPECT_EQ(ParseCompactDateTime("21000228-235959"), time);
  EXPECT_EQ(ParseCompactDateTime("21000228"), time.StartOfDay());
  EXPECT_EQ(DateTimeToIsoText(time, {.with_fraction = true}), "2100-02-28T23:59:59.000000");
  EXPECT_EQ(TDateTime::FromFileTime(time.FileTime()), time);
  EXPECT_EQ(TDateTime::FromFileTime(116'444'736'000'000'000).Days(), 25569);

  EXPECT_THROW(ParseDateTimeText("2100-02-29"), EConvertError);
  EXPECT_EQ(ParseCompactDateTime("2100", {.default_on_error = true, .fallback = time}), time);
  EXPECT_EQ(DateTimeToIsoText(TDateTime::FromDays(1e9), {.empty_when_out_of_range = true}), "");
  EXPECT_GT(DateTimeToIsoText({}), "2024");
}

}  // namespace
}  // namespace zorv

#include "base/text.h"

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/format.h"
#include "base/identifier_case.h"
#include "base/mask.h"
#include "base/unicode.h"
#include "native/testing.h"

namespace zorv {
namespace {

TEST(Format, FillsPlaceholdersAndNeverReadsArgumentsAsFormats) {
  EXPECT_EQ(Format("% of % is %%", "50%", -3, uint64_t{1} << 63, 'x'), "50% of -3 is 9223372036854775808x");
  EXPECT_EQ(Format("% and %", 1.5), "1.5 and %");
  EXPECT_EQ(Sprintf("%s=%08X %d%% %.2f", std::string("hr"), 0x80240017u, -5, 0.125 * 4),
            "hr=80240017 -5% 0.50");
}

TEST(Text, Splits) {
  EXPECT_THAT(Split("a,,b,", ","), ElementsAre("a", "", "b", ""));
  EXPECT_THAT(Split("", ","), IsEmpty());
  EXPECT_THAT(StrSplit(" a, ,b,", ",", true), ElementsAre("a", "b"));
  EXPECT_THAT(StrSplit("a::b::c::d", "::", false, 2), ElementsAre("a", "b", "c::d"));

  const TStrings items{"a", "b", "c"};
  EXPECT_EQ(JoinFirstStrings(items, 2), "a, b");
  EXPECT_EQ(JoinFirstStrings(items, -1), "a, b, c");
  EXPECT_THROW(JoinFirstStrings(items, 4), EError);
}

TEST(Text, ReadsWholeNumbersOnly) {
  const std::pair<const char*, int64_t> good[] = {{"+12", 12},
                                                  {"-0", 0},
                                                  {"007", 7},
                                                  {"-123456789012345678", -123456789012345678},
                                                  {"9223372036854775807", INT64_MAX},
                                                  {"-9223372036854775808", INT64_MIN}};
  for (const auto& [text, number] : good) EXPECT_EQ(ParseInt64(text), number) << text;
  EXPECT_EQ(ParseInteger<uint16_t>("ffff", 16), 65535);
  EXPECT_FALSE(ParseInteger<uint16_t>("65536"));
  for (const char* bad :
       {"", "-", "+-1", "--1", "1 ", "1x", "-1-", "9223372036854775808", "99999999999999999999"}) {
    EXPECT_FALSE(ParseInt64(bad)) << bad;
  }
  EXPECT_FALSE(ParseFloat("nan"));
}

TEST(Text, CamelCase) {
  EXPECT_EQ(CamelCase("user_name", false), "userName");
  EXPECT_EQ(CamelCase("HTTP_SERVER", false), "httpServer");
  EXPECT_EQ(CamelCase("a1b", false), "a1B");
  EXPECT_EQ(CamelCase("kerberos_dn", true), "KerberosDn");
}

TEST(Unicode, ConvertsBothWaysAndReplacesWhatIsInvalid) {
  EXPECT_EQ(Utf8ToUtf16("aé€😀"), u"aé€😀");
  EXPECT_EQ(Utf16ToUtf8(u"aé€😀"), "aé€😀");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF/\xE2\x82"), u"\uFFFD\uFFFD/\uFFFD\uFFFD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, 'a'}), "\uFFFDa");
  EXPECT_EQ(FirstCodePoints("é€😀", 2), "é€");
}

TEST(Encoding, FollowsRfc4648AndRefusesRubbish) {
  for (const auto& [bytes, text] :
       {std::pair{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foobar", "Zm9vYmFy"}}) {
    EXPECT_EQ(ToBase64(bytes), text);
    EXPECT_EQ(FromBase64(text), bytes);
  }
  EXPECT_EQ(FromBase64("Zm9v\r\nYg"), "foob");
  EXPECT_EQ(ToBase64Url("\xFB\xFF"), "-_8");
  for (const char* bad : {"Z", "Zg=a", "-_8=", "Zm\xC3\xA9"}) EXPECT_FALSE(FromBase64(bad)) << bad;

  EXPECT_EQ(FromHex("c3A9"), "é");
  EXPECT_FALSE(FromHex("abc"));
  EXPECT_EQ(UrlEncode("a b/é", "/"), "a%20b/%C3%A9");
  EXPECT_EQ(UrlDecode("a+%c3%A9%2%", true), "a é%2%");
}

TEST(ByteReader, StopsAtTheEnd) {
  TByteReader reader("\x01\x02\xFF\xFE");
  EXPECT_EQ(reader.ReadBigEndian<uint16_t>(), 0x0102);
  EXPECT_THROW(reader.Read(uint64_t{1} << 32), ETruncatedData);
  EXPECT_EQ(reader.ReadLittleEndian<int16_t>(), -257);
  EXPECT_THROW(reader.ReadByte(), ETruncatedData);
  EXPECT_THROW(reader.Seek(5), ETruncatedData);
}

TEST(Mask, Matches) {
  EXPECT_TRUE(MatchesMask("a/b/é.txt", "a*/?.txt"));
  EXPECT_FALSE(MatchesMask("A.TXT", "*.txt"));
  EXPECT_TRUE(MatchesMask("A.TXT", "*.txt", {.ignore_case = true}));
  EXPECT_TRUE(MatchesMask("[a]", "[a]"));
  EXPECT_TRUE(MatchesMask("c1", "[a-d][!x]", {.sets = true}));
  EXPECT_FALSE(MatchesMask("cx", "[a-d][!x]", {.sets = true}));
  EXPECT_FALSE(MatchesMask(std::string(200, 'a'), "*a*a*a*a*a*a*a*a*a*a*b"));
}

}  // namespace
}  // namespace zorv

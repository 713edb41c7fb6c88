#include "base/encoding.h"
#include "directory/ldap/discovery.h"
#include "directory/ldap/filter.h"
#include "directory/ldap/names.h"
#include "directory/ldap/netlogon.h"
#include "directory/ldap/results.h"
#include "directory/ldap/sasl_digest.h"
#include "directory/ldap/sddl.h"
#include "native/testing.h"

namespace zorv {
namespace {

std::string Bytes(std::string_view hex) { return FromHex(ReplaceAll(hex, " ", "")).value(); }

TEST(Ber, ChecksEveryBound) {
  EXPECT_EQ(TBerReader(Bytes("04 86 000000000001 61")).Read(), "a");
  for (const char* bad : {"", "04", "04 02 61", "04 80", "04 84 00", "04 89 010000000000000000", "05 00"}) {
    EXPECT_THROW(TBerReader(Bytes(bad)).Read(), EMalformedBer) << bad;
  }
  for (const int32_t number : {0, 127, 128, -1, -129, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(TBerReader(BerInteger(number)).ReadInteger(), number);
  }
  EXPECT_EQ(ToHex(BerInteger(128)), "02020080");
  EXPECT_THROW(TBerReader(BerInteger(int64_t{1} << 31)).ReadInteger(), EMalformedBer);
}

TEST(Filter, Translates) {
  for (const auto& [text, ber] : std::initializer_list<std::pair<const char*, const char*>>{
           {" ", ""},
           {"(cn=*)", "87 02 636E"},
           {"(&)", "A0 00"},
           {"(!(cn=a))", "A2 09 A307 0402636E 040161"},
           {"cn<=\\2a", "A6 07 0402636E 04012A"},
           {"(cn=*b**)", "A4 09 0402636E 3003 810162"},
           {"(cn:dn:1:=x)", "A9 0D 810131 8202636E 830178 8401FF"}}) {
    EXPECT_EQ(RawLdapTranslateFilter(text), Bytes(ber)) << text;
  }
  EXPECT_TRUE(RawLdapTranslateFilter("cn=" + std::string(3000, 'x')).ends_with(std::string(3000, 'x')));
  std::string deep = "(a=b)";
  for (int i = 0; i < 200; ++i) deep = "(!" + deep + ")";
  for (const char* bad : {"(", "( )", "(cn)", "(=a)", "(>=a)", "(&(a=b)", "(!)", "(&())", deep.c_str()}) {
    EXPECT_THAT(ERROR_OF(RawLdapTranslateFilter(bad)), StartsWith("Invalid Expression: ")) << bad;
  }
  EXPECT_EQ(ObjectFlagsFilter("f", 512, 514),
            "(!(f:1.2.840.113556.1.4.803:=2))(f:1.2.840.113556.1.4.803:=512)");
}

TEST(Names, AreEscapedAndMadeCanonical) {
  EXPECT_EQ(DNToCN("CN=J.Doe,OU=Users,ou=Corp,DC=d1,DC=d2"), "d1.d2/Corp/Users/J\\.Doe");
  EXPECT_EQ(ERROR_OF(DNToCN("CN=a,O=b")), "ParseDN(CN=a,O=b): unexpected O= field");
  EXPECT_EQ(DNToCN(R"(CN=a\2fb\,c\zz,DC=d)"), R"(d/a\/b\\,c\\zz)");
  EXPECT_EQ(EscapeDNValue(" a,OU=x+ "), R"(\20a\,OU\3dx\+\20)");
  EXPECT_EQ(LdapServicePrincipal("dc1", "corp.test"), "LDAP/dc1@CORP.TEST");
  EXPECT_EQ(LdapServicePrincipal("dc1", ""), "LDAP/dc1");
  EXPECT_EQ(LdapEscapeName("a(b"), "a\\28b");
  EXPECT_EQ(ERROR_OF(LdapEscapeName("\xFF")), "Invalid input name: \xFF");
}

TEST(Values, BecomeReadable) {
  const std::tuple<const char*, std::string, TJson> cases[] = {
      {"accountExpires", "9223372036854775807", "Never expires"},
      {"accountExpires", "0", nullptr},
      {"lastLogon", "133486382450000000", "2024-01-02T03:04:05"},
      {"whenCreated", "20240102030405.0Z", "2024-01-02T03:04:05"},
      {"userAccountControl", "514", R"(["AccountDisable", "NormalAccount"])"_json},
      {"groupType", "-2147483646", R"(["Global", "Security"])"_json},
      {"msDS-SupportedEncryptionTypes", "36", R"(["Rc4Hmac"])"_json},
      {"sAMAccountType", "805306368", "UserAccount"},
      {"sAMAccountType", "1", 1},
      {"objectGUID", Bytes("000102030405060708090a0b0c0d0eff"), "03020100-0504-0706-0809-0A0B0C0D0EFF"},
      {"objectSid", Bytes("01ff00"), "01ff00"},
      {"unicodePwd", "secret", "xxxxxxxx"},
      {"other", "TRUE", true},
      {"other", "+1", "+1"}};
  for (const auto& [name, value, expected] : cases) {
    TLdapAttribute attribute(name);
    attribute.Add(value);
    EXPECT_EQ(attribute.GetVariant({}), expected) << name;
  }
  EXPECT_EQ(AttributeValueToVariant("514", atsIntegerUserAccountControl, {roRawUac}), 514);
  EXPECT_EQ(AttributeValueMakeReadable("-900610000000", atsTimeSpan), "1d 01:01:01");
}

TEST(Values, FollowTheAddOption) {
  TLdapAttribute attribute("COMMONNAME");
  attribute.Add("a", aoKeepExisting);
  attribute.Add("b", aoKeepExisting);
  attribute.Add("a", aoNoDuplicateValue);
  attribute.Add("c", aoNoDuplicateValue);
  EXPECT_THAT(attribute.values, ElementsAre("a", "c"));
  attribute.Add("c", aoReplaceValue);
  EXPECT_EQ(attribute.GetVariant({roKnownValuesAsArray}), "c");
  EXPECT_EQ(attribute.name, "commonName");
}

TEST(Sddl, RefusesEveryShortenedDescriptor) {
  const std::string bytes = Bytes(
      "0100 0490 14000000 00000000 00000000 24000000  0102 000000000005 20000000 20020000"
      "0200 1C00 0100 0000  00 03 1400 FF011F00 0101 000000000001 00000000");
  EXPECT_EQ(SecurityDescriptorToSddl(bytes), "O:BAD:P(A;OICI;0x1f01ff;;;WD)");
  for (size_t size = 0; size < bytes.size(); ++size)
    EXPECT_FALSE(SecurityDescriptorToSddl(bytes.substr(0, size)));
}

TEST(Sddl, NamesAccountsOfTheGivenDomainOnly) {
  const std::string domain = "0105 000000000005 15000000 01000000 02000000 03000000";
  const std::string bytes =
      Bytes("0100 0480 14000000 30000000 00000000 4C000000" + domain + "00020000" + domain + "51040000" +
            "0400 4400 0100 0000  05 02 3C00 00010000 01000000 70952900 6D24 D011 A76800AA006E0529"
            "0106 000000000005 54000000 00000000 00000000 00000000 00000000 00000000");
  constexpr char kEntry[] = "D:(OA;CI;CR;00299570-246d-11d0-a768-00aa006e0529;;UD)";
  EXPECT_EQ(SecurityDescriptorToSddl(bytes, "S-1-5-21-1-2-3"),
            std::string("O:DAG:S-1-5-21-1-2-3-1105") + kEntry);
  EXPECT_EQ(SecurityDescriptorToSddl(bytes),
            std::string("O:S-1-5-21-1-2-3-512G:S-1-5-21-1-2-3-1105") + kEntry);
}

TEST(NetLogon, FollowsPointersButNoLoop) {
  const auto parse = [](std::string_view names) {
    return TCldapDomainInfo::Parse(Bytes("19000000 07100000") + std::string(16, '\0') + Bytes(names));
  };
  const auto info = parse("016100 C018 0168C018 00 00 00 017500 017300 C027 05000000 FFFF").value();
  EXPECT_THAT((TStrings{info.domain, info.host_name, info.user, info.client_site}),
              ElementsAre("a", "h.a", "u", "s"));
  EXPECT_THAT(info.flags.ShortNames(), ElementsAre("PDC", "GC"));
  EXPECT_FALSE(parse("0161C018 00 00 00 00 00 00 00 00 05000000 FFFF"));
  EXPECT_FALSE(parse("00 00 00 00 00 00 00 00 00 05000000"));
}

TEST(SaslDigest, GivesTheExampleOfRfc2831) {
  const TDigestAnswer answer = AnswerDigestChallenge(
      R"(realm="elwood.innosoft.com",nonce="OA6MG9tEQGm2hh",qop="auth",algorithm=md5-sess,charset=utf-8)",
      THashKind::Md5, {"chris", TSecret("secret"), "imap/elwood.innosoft.com", "OA6MHXh6VqTrRk"});
  EXPECT_EQ(DigestParameter(answer.text, "response"), "d388dad90d4bbd760a152321f2143af7");
  EXPECT_EQ(answer.server_proof, "ea40f60335c427b5527b84dbabcdfffd");
}

}  // namespace
}  // namespace zorv

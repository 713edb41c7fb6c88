/*
 * JSON entries, condition strings and a signed index text run through the selection and reading
 * code, and the outcome is compared as a whole list or flag. Many inputs are tried in both
 * TIndexForm values, because Tree and Document can answer differently for the same data. The
 * ranking and search tests share the index that SampleIndex builds, so a changed entry there moves
 * the expected lists of both.
 */
#include "package_fixtures.h"
#include "packages/repo/index_reader.h"
#include "packages/repo/json_lists.h"

namespace zorv {
namespace {

TEST(Selection, OsConditions) {
  struct TCase {
    const char* condition;
    const char* host;
    const char* version;
    bool matches;
  };
  // The rows fit a comparison of four numeric parts, with absent ones taken as 0: 6.1.0 equals
  // 6.1, 10.0.19045 is above 10 by its third part, and the fifth part of 1.2.3.4.5 does not count.
  // A host with an empty version passes a range. The name linux covers ubuntu, but no longer once
  // a range is added.
  for (const TCase& row : std::vector<TCase>{{"windows(>10)", "windows", "10.0.19045", true},
                                             {"windows(>10)", "windows", "10", false},
                                             {"windows(>=10 <11)x", "windows", "10", true},
                                             {"windows(>=6.1 <10)", "windows", "10.0", false},
                                             {"windows(<=9)", "windows", "10", false},
                                             {"windows(<=1.2.3.4)", "windows", "1.2.3.4.5", true},
                                             {"windows(>=11)", "windows", "", true},
                                             {"windows(=6.1)", "windows", "6.1.0", true},
                                             {"windows(==6.1)", "windows", "10", false},
                                             {"windows(!=6.1)", "windows", "6.1", false},
                                             {"windows(<>6.1)", "windows", "10", true},
                                             {"linux", "ubuntu", "22", true},
                                             {"linux(>=20)", "ubuntu", "22", false},
                                             {"linux", "macos", "", false},
                                             {"unix", "macos", "", true}}) {
    EXPECT_EQ(
        OsConditionMatches(ParseOsCondition(row.condition), {row.host, SplitToStrings(row.version, ".")}),
        row.matches)
        << row.condition << " on " << row.version;
  }
  EXPECT_EQ(ERROR_OF(ParseOsCondition("windows(>=10")), "Badly formed OS condition string: windows(>=10");
}

TEST(Selection, FiltersInBothForms) {
  struct TCase {
    TPackageFilter filter;
    TJson entry;
    bool in_tree;
    bool in_document;
  };
  // Rows hold its address in next, so it has to outlive them. The second row fails through it: an
  // entry without maturity passes as PROD, which the linked filter for DEV refuses.
  const TPackageFilter only_dev{.maturities = {"DEV"}};
  const std::vector<THostOs> host = {{"windows", {"10"}}};
  // The condition names package a and version 2. Numbers decide, so 10 is above 2 although it
  // sorts lower as text, 2.0-7 equals 2, and package b fails even with version 2.
  const auto version = [](const char* comparison) {
    return TPackageFilter{.version_condition = {"a", comparison, "2"}};
  };
  int number = 0;
  // Three rows differ by form: only Tree lets a filter value of all match an entry for x64 or
  // linux, and only Tree finds fr within the list de,fr.
  for (const TCase& row : std::vector<TCase>{
           {{.maturities = {"PROD"}}, "{}"_json, true, true},
           {{.next = &only_dev}, "{}"_json, false, false},
           {only_dev, R"({"maturity": "ALL"})"_json, true, true},
           {only_dev, R"({"maturity": "PROD,DEV"})"_json, true, true},
           {{.architectures = {"arm64"}}, R"({"architecture": "x64,arm64"})"_json, true, true},
           {{.architectures = {"arm"}}, R"({"architecture": "all,x64"})"_json, false, false},
           {{.architectures = {"all"}}, R"({"architecture": "x64"})"_json, true, false},
           {{.locales = {"fr"}}, R"({"locale": "de,fr"})"_json, true, false},
           {{.target_os = {{"all"}}}, R"({"target_os": "linux"})"_json, true, false},
           {{.target_os = host},
            R"({"target_os": "linux,windows", "max_os_version": "10"})"_json,
            true,
            true},
           {{.target_os = host},
            R"({"target_os": ["windows"], "min_os_version": "10.1"})"_json,
            false,
            false},
           {{.package = "b-c", .ignore_prefix = true}, R"({"package": "a-b-c"})"_json, true, true},
           {{.package = "b"}, R"({"package": "a-b"})"_json, false, false},
           {version(">="), R"({"package": "a", "version": "10"})"_json, true, true},
           {version("<="), R"({"package": "a", "version": "10"})"_json, false, false},
           {version("<="), R"({"package": "a", "version": "1"})"_json, true, true},
           {version("="), R"({"package": "a", "version": "2.0-7"})"_json, true, true},
           {version("="), R"({"package": "b", "version": "2"})"_json, false, false}}) {
    SCOPED_TRACE(++number);
    EXPECT_EQ(row.filter.Matches(row.entry, TIndexForm::Tree), row.in_tree);
    EXPECT_EQ(row.filter.Matches(row.entry, TIndexForm::Document), row.in_document);
  }
}

TPackageIndex SampleIndex(TIndexForm form) {
  return TPackageIndex(R"json([
    {"package_uuid": "1", "package": "t-web", "version": "9", "architecture": "x86,x64", "newest": "stale"},
    {"package_uuid": "2", "package": "t-web", "version": "9.5", "architecture": "arm,arm64"},
    {"package_uuid": "3", "package": "t-web", "version": "10", "architecture": "x86,x64", "depends": "a,b"},
    {"package_uuid": "4", "package": "t-web", "version": "1", "architecture": "x64", "description": "Old (one)"},
    {"package_uuid": "4", "package": "web", "version": "2", "architecture": "x64", "section": "group"}
  ])json"_json.Items(),
                       form);
}

TEST(Selection, RanksByVariantBeforeVersion) {
  const TPackageIndex tree = SampleIndex(TIndexForm::Tree), document = SampleIndex(TIndexForm::Document);
  // An x64 entry ranks above x86,x64, and that above arm,arm64, whatever the version; within
  // x86,x64 version 10 comes before 9. Document lists the same order backwards, yet its best t-web
  // is still the x64 one, version 1 and not 10.
  EXPECT_THAT(Column(tree.SelectPackages({}), "version"), ElementsAre("2", "1", "10", "9", "9.5"));
  EXPECT_THAT(Column(document.SelectPackages({}), "version"), ElementsAre("9.5", "9", "10", "1", "2"));
  EXPECT_THAT(Column(tree.FindPackages("t-web", {.architectures = {"x86"}}), "version"),
              ElementsAre("10", "9"));
  EXPECT_EQ((*document.FindBestPackage("t-web"))["version"], "1");
  EXPECT_EQ(document.FindBestPackage("none"), nullptr);
  EXPECT_EQ((*tree.FindByUuid("4"))["version"], "2");
  EXPECT_EQ((*document.FindByUuid("4"))["version"], "1");
  // Without a package_uuid the key is a hash over joined fields, so equal entries get equal keys;
  // absent fields leave only their dashes after a-1.
  EXPECT_EQ(UuidKeyOf(R"({"package": "a", "version": "1"})"_json),
            "fb-" + HexDigest(THashKind::Sha256, "a-1---"));
  EXPECT_EQ(document.GetNewestVersion("web++++x64+"), "2");
  EXPECT_EQ(document.GetNewestVersion("t-web++++x64+"), std::nullopt);
}

TEST(Selection, Searches) {
  const TPackageIndex index = SampleIndex(TIndexForm::Tree);
  const auto versions = [&](const TPackageSearch& search) { return Column(index.Search(search), "version"); };
  // Case does not matter and each word has to occur, while the doubled space adds no empty word.
  EXPECT_THAT(versions({.text = "WEB  9"}), ElementsAre("9", "9.5"));
  // The searched text begins with the uuid: 1 and 2 belong to versions 9 and 9.5.
  EXPECT_THAT(versions({.text = "^[12] T", .use_regexp = true}), ElementsAre("9", "9.5"));
  // An unclosed parenthesis is no valid regular expression, so the search falls back to plain text
  // and finds Old (one).
  EXPECT_THAT(versions({.text = "D (", .use_regexp = true}), ElementsAre("1"));
  EXPECT_THAT(versions({.sections = {"group"}}), ElementsAre("2"));
  EXPECT_THAT(versions({.depends_on = {"b"}}), ElementsAre("10"));
  EXPECT_THAT(versions({.newest_only = true}), ElementsAre("2", "1", "10", "9.5"));
  EXPECT_EQ(index.Search({}).front()["newest"], nullptr);
  // Only version 9 has a newer entry of its kind, the one with uuid 3. The mark replaces the text
  // stale that the entry brought along.
  const TJsonArray older = index.Search({.mark_newest = true, .older_only = true});
  ASSERT_EQ(older.size(), 1u);
  EXPECT_EQ(older[0]["newest"], false);
  EXPECT_EQ(older[0]["newest_package_uuid"], "3");
}

TEST(Selection, SurvivesVersionsThatHaveNoOrder) {
  TJsonArray entries;
  for (int i = 0; i < 300; ++i) {
    entries.emplace_back(TJsonObject{{"version", i % 3 ? Format("1.0-%", i * 7 % 31) : "1.0-rc1"}});
  }
  // An inconsistent comparison can make a sort lose or repeat elements. The order is left open
  // here; only the versions themselves have to survive.
  EXPECT_THAT(Column(TPackageIndex(entries, TIndexForm::Tree).SelectPackages({}), "version"),
              testing::UnorderedElementsAreArray(Column(entries, "version")));
}

TEST(IndexReader, JudgesTheSignersOfEachForm) {
  TX509Store store;
  std::string text = "package: unsigned\n\n";
  for (const std::string name : {"intermediate", "ca", "signer", "expired", "self-signed"}) {
    const TX509Certificate certificate(CertificateData(name + ".crt"));
    store.AddCertificate(certificate, name == "ca");
    if (name != "ca" && name != "intermediate") {
      text += Format("package: %\nsigner_fingerprint: %\n\n", name, certificate.Fingerprint());
    }
  }
  const auto read = [&](TIndexForm form, bool keep) {
    return ReadIndexEntries(text, {form, {}, &store, keep});
  };
  // Tree accepts the expired signer but drops the unsigned and self-signed packages, unless keep
  // asks for them with a flag. Document drops the expired one too, and keep brings nothing back
  // there. Without a store nothing is judged: all four stay and no flag is set.
  EXPECT_THAT(Column(read(TIndexForm::Tree, false)), ElementsAre("signer", "expired"));
  EXPECT_THAT(Column(read(TIndexForm::Tree, true), "trusted_signer"),
              ElementsAre("false", "true", "true", "false"));
  EXPECT_THAT(Column(read(TIndexForm::Document, true)), ElementsAre("signer"));
  EXPECT_THAT(Column(ReadIndexEntries(text, {TIndexForm::Tree}), "trusted_signer"),
              ElementsAre("", "", "", ""));
}

TEST(JsonLists, SortSplitAndFind) {
  TJson list = R"([10, "a", null, 9.5, "B"])"_json;
  // Descending order puts text before numbers and null last, compares 10 and 9.5 as numbers, and
  // places a before B since lower-case letters have the higher codes.
  SortSOArray(list, CompareSOItems, true);
  EXPECT_EQ(list, R"(["a", "B", 10, 9.5, null])"_json);
  EXPECT_TRUE(SOListHasText("a", R"({"k": "a"})"_json));
  EXPECT_FALSE(SOListHasText("10", list) || SOListHasText("b", list));
  // SplitToSOArray keeps an empty part in the middle but drops the one after the last separator;
  // SOToStrings keeps both.
  EXPECT_EQ(TJson(SplitToSOArray("a::::b::", "::")), R"(["a", "", "b"])"_json);
  EXPECT_THAT(SOToStrings("a,,"), ElementsAre("a", "", ""));
}

}  // namespace
}  // namespace zorv

#include "package_fixtures.h"
#include "packages/package/names.h"
#include "packages/package/target_os.h"

namespace zorv {
namespace {

TPackageControl Demo(const TJsonArray& pairs = {}) {
  TPackageControl control("demo-tool", "1.0-3", "base");
  control.SetAttributesFromArray(pairs);
  return control;
}

TEST(Control, WritesTheStandardAttributesAndReadsThemBack) {
  TPackageControl control = Demo({"tags", "x", "description", "é\r\nb\n", "installed_size", 5'000'000'000});
  const std::string text = control.AsControlText();
  EXPECT_THAT(text, StartsWith("package           : demo-tool\nversion           : 1.0-3\n"));
  EXPECT_THAT(text, HasSubstr("\ndescription       : é\n b\n \ndepends           : \n"));
  EXPECT_THAT(text, testing::EndsWith("\nsigned_attributes :"));
  EXPECT_EQ(Split(text, "\n").size(), 43u + 2);
  EXPECT_THAT(control.AsControlText({true, true}),
              testing::EndsWith("md5sum            : \nsignature         :"));

  TPackageControl read;
  ASSERT_TRUE(read.ParseControlText(text + "\n\npackage: second"));
  EXPECT_EQ(read.AsControlText(), text);
  EXPECT_EQ(read.GetLocalizedDescription("fr"), "é\nb\n");
  EXPECT_EQ(read.GetIntAttribute("installed_size"), 5'000'000'000);
  EXPECT_FALSE(read.HasAttribute("tags"));
  EXPECT_FALSE(read.ParseControlText("no colon"));
}

TEST(Control, TracksChangesAndKeepsListsApart) {
  TPackageControl control = Demo({"conflicts", "a,, b,c", "signature_date", "20240314-150926"});
  control.ClearModified();
  control.SetAttribute("version", "1.0-3");
  control.SetAttribute("absent", nullptr);
  control.UpdateAttributeValue("absent", "x");
  EXPECT_FALSE(control.GetModified());
  EXPECT_TRUE(control.SetAttribute("licence", nullptr));
  EXPECT_TRUE(control.GetModified() && !control.HasAttribute("licence"));

  control.AddDepends({"a", "b", "a"});
  EXPECT_EQ(control.GetAttribute("depends"), "a,b");
  EXPECT_THAT(control.GetListAttribute("conflicts"), ElementsAre(" b", "c"));
  control.SetSignatureDate(control.GetSignatureDate());
  EXPECT_EQ(control.GetAttribute("signature_date"), "2024-03-14T15:09:26.000000");
  EXPECT_THROW(control.SetAttributesFromArray({"odd"}), EZorvPackage);
}

TEST(PackageNames, FileNames) {
  const auto md5 = [](std::string_view text) { return HexDigest(THashKind::Md5, text); };
  for (const auto& [pairs, name] : std::vector<std::pair<TJsonArray, std::string>>{
           {{}, "demo-tool_1.0-3_PROD"},
           {{"architecture", "x64,x86", "target_os", "windows", "locale", "fr", "md5sum", "9"},
            "demo-tool_1.0-3_x64-x86_windows_PROD_fr_9"},
           {{"section", "host", "md5sum", "9"}, "demo-tool"},
           {{"target_os", "windows(>=10)"}, "demo-tool_1.0-3_" + md5("windows(>=10)") + "_PROD"},
           {{"target_os", "a-b", "tags", "a-b"}, "demo-tool_1.0-3_a-b_a-b_PROD"},
           {{"package", "é", "version", "../1"}, md5("é") + "__1_PROD"},
           {{"package", "x-ZorvUpgrade", "target_os", "windows", "architecture", "x64"},
            "x-ZorvUpgrade_1.0-3_windows_PROD"}}) {
    EXPECT_EQ(MakePackageFilename(Demo(pairs), true), name + ".zorv");
  }
  EXPECT_EQ(ERROR_OF(MakePackageFilename(Demo({"architecture", ""}))),
            "Not enough information to build the package filename for demo-tool(=1.0-3)");
  EXPECT_EQ(MakePackageDirName(Demo({"maturity", " dev ", "architecture", "x64"})),
            "demo-tool_1.0-3_x64_dev-zorv");
  EXPECT_THAT(GetPackageRequest(Demo({"locale", "fr,de"})),
              ElementsAre("demo-tool", "all", "all", "fr-de", "PROD"));
  EXPECT_EQ(Md5FromPackageFileName("a_" + md5("") + ".ZORV"), md5(""));
  EXPECT_EQ(Md5FromPackageFileName("a_" + std::string(32, 'x') + ".zorv"), "");
}

TEST(PackageNames, VersionsAndPrefixes) {
  TPackageControl control = Demo({"depends", "old-a(>=1-2),tool(>=1.0-3),new-b", "conflicts", "x-c"});
  SetVersionKeepBuild(control, "2.0", true);
  EXPECT_EQ(control.GetVersion(), "2.0-4");
  EXPECT_EQ(GetVersionWithoutBuild(control), "2.0");
  EXPECT_TRUE(ChangePrefix(control, "new", true));
  EXPECT_EQ(control.GetPackage(), "new-tool");
  EXPECT_EQ(control.GetAttribute("depends"), "new-a(>=1-2),tool(>=1.0-3),new-b");
  EXPECT_EQ(control.GetAttribute("conflicts"), "new-c");
  EXPECT_FALSE(ChangePrefix(control, "new", true));
  control.SetAttribute("section", "host");
  EXPECT_FALSE(ChangePrefix(control, "other", false));
  EXPECT_EQ(WithPrefix("a-b", "c", "x"), "a-b");
}

TEST(TargetOs, IsNormalizedAndChecked) {
  for (const auto& [target, max, normal] :
       {std::array{"Windows,Linux", "10.0", "linux,windows(>=6.1 <=10.0)"},
        {"", "", "windows(>=6.1)"},
        {"windows,all", "", "all"}}) {
    TPackageControl control = Demo({"target_os", target, "min_os_version", "6.1", "max_os_version", max});
    NormalizeTargetOs(control, true);
    EXPECT_EQ(control.GetTargetOs(), normal);
  }
  EXPECT_THAT(ParseTargetOs(Demo({"target_os", "windows(>=6.1 <>10), linux,a b,mac(6)"}), false),
              ElementsAre(TOsVersionConditions{"windows", {{">=", "6.1"}, {"<>", "10"}}},
                          TOsVersionConditions{"linux"}, TOsVersionConditions{"mac"}));
  for (const std::string item :
       {"windows(6.1)", "a b", "windows (>1)", "windows()", "w(>1  <2)", "w(>1", "w)("}) {
    EXPECT_EQ(ERROR_OF(ParseTargetOs(Demo({"target_os", item}), true)),
              "Invalid target OS for demo-tool(=1.0-3) with target : " + item);
  }
  TPackageControl control = Demo({"filename", "../x"});
  EXPECT_THROW(NormalizeTargetOs(control, false), EZorvBadControl);
}

}  // namespace
}  // namespace zorv

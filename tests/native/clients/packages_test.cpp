#include "archive/unzip.h"
#include "base/format.h"
#include "clients/server/host_actions.h"
#include "clients/server/remote_packages.h"
#include "fixtures.h"
#include "packages/package/building.h"
#include "packages/package/signing.h"
#include "packages/package/verification.h"
#include "packages/repo/repo.h"
#include "platform/files.h"

namespace zorv {
namespace {

std::string Text(const TServerOutcome& outcome) {
  return Format("%|%|%", outcome.success, outcome.message, outcome.result);
}

TEST_F(TServerTest, APackageIsUploadedAsItIs) {
  const std::string content(300000, 'p');
  const std::string path = folder.Write("a b.zorv", content);
  On("api/v3/upload_packages", R"({"success": true, "msg": "ok", "result": {"done": [{"filename": "f"}]}})");
  EXPECT_EQ(Text(UploadPackages(server, path)), "1| : ok|f");
  EXPECT_EQ(LastRequest().target, "/app/api/v3/upload_packages?filesize=300000&filenames=a%20b.zorv");
  EXPECT_EQ(LastRequest().Header("Content-Type"), "application/octet-stream");
  EXPECT_TRUE(LastRequest().body == content);

  On("api/v3/upload_packages", R"({"success": false, "msg": "no"})");
  EXPECT_EQ(Text(UploadPackages(server, path)), "0|Upload error for a b.zorv : no|");
  On("api/v3/upload_packages", Answer(502, "gateway"));
  EXPECT_EQ(Text(UploadPackages(server, path)), "0|Upload error for a b.zorv : gateway status: 502|");
  EXPECT_THAT(UploadPackages(server, folder / "missing").message, HasSubstr("missing"));

  On("api/v3/upload_file", R"({"success": true, "msg": "ok", "result": "h"})");
  EXPECT_EQ(Text(UploadFile(server, path)), "1|ok|h");
  EXPECT_EQ(LastRequest().target,
            "/app/api/v3/upload_file?filename=a%20b.zorv&hash=" + HexDigest(THashKind::Sha256, content));
}

TEST_F(TServerTest, SeveralPackagesGoAsAFormThatSurvivesARepeat) {
  const TStrings paths = {folder.Write("a", "one"), folder.Write("b", "")};
  On("api/v3/upload_packages", Answer(401));
  server.events.on_authorization = [&](auto&...) {
    On("api/v3/upload_packages", R"({"success": true, "msg": "ok"})");
    return true;
  };
  EXPECT_EQ(Text(UploadPackageFiles(server, paths)), "1| : ok|");
  const TServedRequest request = LastRequest();
  const std::string type = request.Header("Content-Type");
  const TQuery query(SplitOnce(request.target, "?").second);
  EXPECT_EQ(query["filesize"] + query["filenames"], "3" + StrJoin(paths, ","));
  EXPECT_EQ(ReplaceAll(request.body, SplitOnce(type, "multipart/form-data; boundary=").second, "B"),
            "--B\r\nContent-Disposition: form-data; name=\"a-0\"; filename=\"a\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\none\r\n"
            "--B\r\nContent-Disposition: form-data; name=\"b-1\"; filename=\"b\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n\r\n--B--\r\n");
}

TEST_F(TServerTest, AMergeThatTheServerDidNotMakeIsAFailure) {
  const std::string path = folder.Write("p.zorv", "zip");
  const std::pair<TAnswer, const char*> cases[] = {
      {Answer(200, "done"), "1||"},
      {Answer(200, R"({"success": false, "msg": "m"})"), "0|Upload error for p : m|"},
      {Answer(500), "0|Upload error for p : |"},
      {{"", TAnswer::TThen::Close}, "0|Upload error for p : |"}};
  for (const auto& [answer, outcome] : cases) {
    On("api/v3/merge_stripped_package", answer);
    EXPECT_EQ(Text(MergeStrippedPackage(server, "u", path)), outcome);
  }
}

TEST_F(TServerTest, DeletesAndHostPackages) {
  EXPECT_THAT(DeletePackages(server, "[]"_json).message, StartsWith("Error deleting packages: Client Error"));
  EXPECT_EQ(server.GetRepo()->GetRepoURL(), peer.Url("/app/zorv"));
  server.GetRepo()->Configure([&](TRepoSettings& settings) { settings.local_root_path = folder.Path(); });
  server.GetRepo()->SetPackages(TIndexForm::Document,
                                R"([{"package": "p", "package_uuid": "u", "filename": "f"}])"_json.Items());
  On("api/v3/packages_delete_by_uuid", R"({"success": true, "msg": "gone"})");
  EXPECT_EQ(Text(DeletePackagesByUuid(server, {"u", "v"})), "1|gone|");
  EXPECT_EQ(LastRequest().body, R"({"package_uuids":["u","v"],"filenames":["f"]})");

  On("zorv-host/..%2Fa%3F.zorv", "archive");
  EXPECT_EQ(DownloadHostPackage(server, "../a?", true), "archive");
}

TEST_F(TServerTest, ARemotePackageIsEditedWithoutItsPayload) {
  TZorvPackage original("p", "1-3");
  folder.Write("sources/payload", "large");
  folder.Write("sources/setup.py", "old");
  original.sources_path = folder / "sources";
  original.SaveControl();
  SignPackage(original, Signer());
  RemoveFile(folder / "sources/payload");
  On("api/v3/get_stripped_package", Answer(200, FileToString(BuildPackage(original))));
  On("api/v3/merge_stripped_package", R"({"success": true})");
  On("ping", R"({"success": true, "result": {"uuid": "server"}})");
  const TZorvSignatureChecker checker(CertificateData("signer.crt"));
  TZorvPackage package;

  EXPECT_FALSE(ProcessRemotePackageControl(server, "u", Signer(),
                                           TZorvSignatureChecker(CertificateData("other-ca.crt")), package));
  const auto refuse = [](TZorvPackage&, std::string& message) { return message = "not now", false; };
  EXPECT_EQ(Text(ProcessRemotePackageControl(server, "u", Signer(), checker, package, {refuse})),
            "0|not now|");
  EXPECT_EQ(package.GetAttribute("_server_uuid"), "server");
  EXPECT_THAT(peer.RequestLines(), testing::Each(testing::Not(StartsWith("POST"))));

  ASSERT_EQ(
      Text(ProcessRemotePackageControl(server, "u", Signer(), checker, package, {.update_script = "new"})),
      "1||");
  EXPECT_FALSE(package.HasSources());
  EXPECT_THAT(LastRequest().target,
              StartsWith("/app/api/v3/merge_stripped_package?old_package_uuid=u&filename=p_1-4"));
  UnzipAllTo(folder.Write("sent.zip", LastRequest().body), folder / "merged");
  folder.Write("merged/payload", "large");
  TZorvPackage merged;
  ASSERT_TRUE(merged.ReadControl(folder / "merged"));
  EXPECT_EQ(ERROR_OF(CheckPackageSignature(merged, checker)), "(no error)");
  EXPECT_EQ(FileToString(folder / "merged/update_package.py"), "new");
}

TEST_F(TServerTest, HostActions) {
  const TZorvSigner signer = Signer();
  const THostAction action{.action = "update",
                           .hosts = {"h1", "", "h2"},
                           .arguments = {{"force", "yes"}},
                           .success_text = "Done",
                           .error_format = "Failed: %s"};
  EXPECT_EQ(TriggerHostAction(server, action, nullptr).message,
            "Error: Unable to get private key to sign the actions");
  EXPECT_EQ(TriggerHostAction(server, {}, &signer).message, "");
  EXPECT_THAT(peer.Requests(), IsEmpty());

  const std::pair<const char*, const char*> cases[] = {
      {R"({"success": true})", "Done"},
      {R"({"success": false, "msg": "m"})", "m"},
      {R"({"success": false})", "Failed: "},
      {R"({"msg": "m"})", "Failed: m"},
      {"<html>", "Unknown error. Trigger action returned no result."}};
  for (const auto& [answer, message] : cases) {
    On("api/v3/trigger_host_action", answer);
    EXPECT_EQ(TriggerHostAction(server, action, &signer).message, message);
  }
  EXPECT_EQ(LastRequest().target, "/app/api/v3/trigger_host_action?timeout=10");
  const TJson sent = ParseJson(LastRequest().body);
  ASSERT_EQ(sent.Items().size(), 2u);
  EXPECT_THAT(JsonToText(sent.Items()[1]),
              StartsWith(R"({"action":"update","uuid":"h2","notify_server":false,"force":"yes",)"));
  EXPECT_TRUE(TZorvSignatureChecker(CertificateData("signer.crt")).CheckDocument(sent.Items()[1].Members()));

  On("api/v3/trigger_host_action", R"({"msg": "m"})");
  for (const auto& [format, message] :
       {std::pair{"Failed (100%): %s", "Failed (100%): m"}, {"%d%% of %s", "%d%% of m"}, {"%s %s", "m %s"}}) {
    THostAction odd = action;
    odd.error_format = format;
    EXPECT_EQ(TriggerHostAction(server, odd, &signer).message, message);
  }
}

TEST(Records, EditedOnesCannotBeApplied) {
  EXPECT_TRUE(SOApplyUpdates(R"([null, [{"_edited": false}], {"a": {}}])"_json.Items()));
  EXPECT_TRUE(HasEditedRecords(R"([[{}, {"_edited": true}]])"_json.Items()));
  EXPECT_EQ(ERROR_OF(SOApplyUpdates(R"([[], {"a": {"_edited": true}}])"_json.Items())), "SOApplyUpdates");
}

}  // namespace
}  // namespace zorv

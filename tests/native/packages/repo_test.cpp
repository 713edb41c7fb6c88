/*
 * Runs repos against local servers and checks when they download, unpack, share or refuse an
 * index, and which names their files get in the cache. A refresh asks the server for the date and
 * size of Packages, downloads it if needed, and unpacks it under a lock into .PackagesContent,
 * from which the entries are read. Tests change what the server publishes between calls, then
 * compare the update's message, the requests received and the files in the cache. Several let a
 * second repo, or the test itself, act as another process on the same cache.
 */
#include <future>
#include <semaphore>

#include "folder_server.h"
#include "native/http_server.h"
#include "package_fixtures.h"
#include "packages/package/extraction.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;
using WholeWay = TPackageTest;

TEST_F(WholeWay, FromSourcesToAVerifiedExtraction) {
  std::string index;
  // Read as numbers, 1.10 is newer than 1.9, while as text it would come before it. Version 2-1 is
  // higher still, but its signer's certificate is not in the index, so it must not be offered. The
  // version is also the content of setup.py, which shows at the end what was really installed.
  for (const auto& [version, signer] :
       {std::pair{"1.9-1", "signer"}, {"1.10-1", "signer"}, {"2-1", "self-signed"}}) {
    const TZorvPackage package = SignedFile(Sources({{"setup.py", version}, {"é/x", "x"}}, version), signer);
    index += package.AsControlText({.with_file_attributes = true}) + "\n\n";
  }
  scratch.Write("Packages", ZipOf({{"Packages", index}, {"ssl/signer.crt", CertificateData("signer.crt")}}));
  const TFolderServer server(scratch.Path());

  const auto repo = QuietRepo(server.Url(), scratch / "cache");
  ASSERT_TRUE(repo->Update());
  EXPECT_FALSE(repo->NeedUpdate());
  // The search ignores case: "DEMO" finds demo-tool.
  const TJsonArray found = repo->Search({.text = "DEMO", .newest_only = true}, TIndexForm::Tree);
  ASSERT_THAT(Column(found, "version"), ElementsAre("1.10-1"));
  EXPECT_EQ(found[0]["_repo_url"], server.Url());

  TZorvPackage best = repo->GetPackage("demo-tool", {.architectures = {"x64"}}).value();
  best.progress = &progress;
  // The control is verified as the index gives it, before the archive is downloaded.
  CheckControlSignature(best, &checker);
  TJson entry = repo->PackageEntryByUuid(best.GetPackageUuid()).value();
  best.local_path = repo->DownloadPackage(entry);
  UnzipPackage(best, {scratch / "installed", &checker});
  EXPECT_EQ(FileToString(scratch / "installed/setup.py"), "1.10-1");

  // The archive is already in the cache from the download above, but it does not match this
  // digest, so the call must fail and not hand it out.
  entry.Set("md5sum", std::string(32, '0'));
  EXPECT_THROW(repo->DownloadPackage(entry), EError);
}

class Repo : public testing::Test {
 protected:
  TStrings Names(TZorvRepo& from) { return Column(from.GetIndex()->Entries()); }

  void Publish(std::string bytes, std::string_view day = "Thu, 14 Mar") {
    const std::lock_guard lock(mutex);
    answer = Answer(200, bytes, Format("Last-Modified: % 2024 15:09:26 GMT\r\n", day));
  }

  const TScratchFolder scratch;
  // The server's handler uses the mutex and the answer, so both are declared before it: members
  // are destroyed in reverse order, and the server goes first.
  std::mutex mutex;
  TAnswer answer = Answer(404, "error page");
  TTestServer server{[this](const TServedRequest&) {
    const std::lock_guard lock(mutex);
    return answer;
  }};
  std::shared_ptr<TZorvRepo> repo = QuietRepo(server.Url("/zorv"), scratch.Path());
};

TEST_F(Repo, UnpacksWheneverTheArchiveDiffers) {
  EXPECT_EQ(TZorvRepo().Update().message, "No repo_url. Can't update");
  Publish(IndexOf({"a"}));
  // The first reading of the index refreshes the cache by itself.
  EXPECT_THAT(Names(*repo), ElementsAre("a"));
  const size_t requests = server.Requests().size();
  EXPECT_EQ(repo->Update().message, "No need to update");
  // An update with nothing new costs a single HEAD request and no download.
  EXPECT_EQ(server.RequestLines().size(), requests + 1);
  EXPECT_EQ(server.RequestLines().back(), "HEAD /zorv/Packages");
  // A forced update downloads the archive again, finds the same bytes and does not unpack them.
  EXPECT_EQ(repo->Update(true).message, "No need to update");

  const auto other = QuietRepo(server.Url("/zorv"), scratch.Path());
  EXPECT_THAT(Names(*other), ElementsAre("a"));
  // The same date and size; the same date; an earlier date.
  for (const auto& [name, day, force] : {std::tuple{"b", "Thu, 14 Mar", true},
                                         {"longer", "Thu, 14 Mar", false},
                                         {"second", "Wed, 13 Mar", false}}) {
    Publish(IndexOf({name}), day);
    EXPECT_EQ(repo->Update(force).message, "");
    EXPECT_THAT(Names(*repo), ElementsAre(name));
    // `repo` has already refreshed the shared cache. `other` has nothing to download but must drop
    // the entries it holds in memory and read the new ones.
    EXPECT_EQ(other->Update().message, "No need to update");
    EXPECT_THAT(Names(*other), ElementsAre(name));
  }
  EXPECT_THAT(FindFiles(scratch.Path(), "*", {false, true, true}),
              ElementsAre(".PackagesContent", "Packages"));
}

TEST_F(Repo, AFailedRefreshSaysSoAndKeepsTheContent) {
  EXPECT_THAT(ERROR_OF(repo->GetIndex()),
              testing::AllOf(StartsWith("Unable to get Packages index"), HasSubstr("404")));
  Publish(IndexOf({"a"}));
  ASSERT_TRUE(repo->Update());
  const TFileMap content = Snapshot(scratch / ".PackagesContent");

  Publish("no archive");
  EXPECT_FALSE(repo->Update());
  // The broken download is deleted and the content unpacked before it stays.
  EXPECT_THAT(FindFiles(scratch.Path(), "*", {false, true, true}), ElementsAre(".PackagesContent"));

  Publish(IndexOf({"b"}));
  {
    // The test holds the lock as another process would. It is released at the end of the block,
    // when `lock` is destroyed.
    TFile lock(scratch / "update.lock", TOpenMode::Update);
    ASSERT_TRUE(lock.TryLock());
    EXPECT_THAT(repo->Update().message, StartsWith("Unable to lock repo dir to unzip Packages"));
  }
  ASSERT_TRUE(RemoveFile(scratch / "update.lock"));
  // With a folder in its place the lock file cannot be opened at all, and the message must give
  // that cause too.
  scratch.Write("update.lock/kept", "");
  EXPECT_THAT(repo->Update().message,
              testing::AllOf(StartsWith("Unable to lock repo dir to unzip Packages"),
                             HasSubstr("Unable to open " + (scratch / "update.lock") + ": ")));
  ASSERT_TRUE(RemoveTree(scratch / "update.lock"));
  EXPECT_EQ(Snapshot(scratch / ".PackagesContent"), content);
  // Once the obstacle is gone the next reading gets the new index, although the server published
  // nothing since.
  EXPECT_THAT(Names(*repo), ElementsAre("b"));
}

// A step returns the same object, so the messages of all steps arrive in Update here. It must be
// owned by a shared_ptr, or shared_from_this throws.
struct TErrorWatch : TQuietProgress, std::enable_shared_from_this<TErrorWatch> {
  std::shared_ptr<IProgressNotification> StartStep(std::string_view, std::string_view, int64_t) override {
    return shared_from_this();
  }
  void Update(std::string_view message, int64_t, int64_t) override {
    if (message.starts_with("Download error")) failed.release();
  }

  // A count remembers a release made before the test starts to wait, so the error cannot be
  // missed.
  std::counting_semaphore<> failed{0};
};

TEST_F(Repo, SharesTheDownloadOfAnotherProcessOnlyWhenItSucceeds) {
  Publish(IndexOf({"served"}));
  ASSERT_TRUE(repo->Update());
  const std::string part = scratch / "Packages.part";
  const auto watch = std::make_shared<TErrorWatch>();
  repo->progress = watch;
  for (const bool succeeds : {false, true}) {
    // The test plays another process that is downloading: it holds the lock on the partial file,
    // whose index differs from the one the server gives.
    TFile held(scratch.Write("Packages.part", IndexOf({"shared"})), TOpenMode::Read);
    ASSERT_TRUE(held.TryLock());
    auto update = std::async([&] { return repo->Update(true); });
    // Waits until the update has run into the held file and reported it. Renaming sooner would let
    // it start without meeting the other download.
    ASSERT_TRUE(watch->failed.try_acquire_for(60s));
    // Renamed to Packages, the other download has succeeded and the update may use it. Under
    // another name it was given up, and the update must say that it is not current.
    RenameReplacing(part, scratch / (succeeds ? "Packages" : "given up"));
    EXPECT_EQ(update.get().is_current, succeeds);
  }
  EXPECT_THAT(Column(repo->ReadAndParsePackagesIndex(TIndexForm::Tree)->Entries()), ElementsAre("shared"));

  // The partial file is still locked, but its date is 200 seconds old. Such a download counts as
  // hung, and the update gets the index from the server.
  SetFileDateUtc(scratch.Write("Packages.part", ""), NowUtc() - 200s);
  TFile hung(part, TOpenMode::Read);
  ASSERT_TRUE(hung.TryLock());
  EXPECT_TRUE(repo->Update());
  EXPECT_THAT(Names(*repo), ElementsAre("served"));
}

TEST_F(Repo, FollowsEveryChangeOfItsUrl) {
  for (const TStrings& names : {TStrings{"a"}, {"b", "c"}, {"d"}}) {
    const std::string path = scratch.Write(names[0] + "/Packages", IndexOf(names));
    // The letter's code serves as a number of hours: "a" makes the file 97 hours old, "b" 98 and
    // "d" 100. Each index is older than the one before, so looking for a newer date would miss the
    // change.
    SetFileDateUtc(path, NowUtc() - 1h * names[0][0]);
    const std::string folder = ReplaceAll(ParentPath(path), "\\", "/");
    // A path that begins with "/" brings the third slash itself, while one with a drive letter
    // needs it added.
    repo->Configure(
        [&](TRepoSettings& s) { s.repo_url = (folder[0] == '/' ? "file://" : "file:///") + folder; });
    EXPECT_EQ(Names(*repo), names);
    EXPECT_FALSE(repo->NeedUpdate());
  }
}

TEST_F(Repo, DownloadsStayInTheCacheFolder) {
  EXPECT_EQ(repo->HttpGetFile("none"), "error page");
  EXPECT_TRUE(repo->GetLastModified("none").IsZero());
  EXPECT_EQ(ERROR_OF(TZorvRepo().DownloadFile("x")), "Unable to download file from x: bad URL");
  Publish("content");
  const auto last_request = [&] { return server.RequestLines().back(); };
  EXPECT_EQ(repo->GetLastModified("x").IsoText(), "2024-03-14T15:09:26");
  // The folder of the address is not repeated in the cache: the file goes straight under its last
  // name.
  EXPECT_EQ(repo->DownloadFile("sub/a.txt"), scratch / "a.txt");
  EXPECT_EQ(last_request(), "GET /zorv/sub/a.txt");
  EXPECT_FALSE(repo->FileIsNewerOrDifferentOnServer(server.Url("/x"), scratch / "a.txt"));
  // The name is cleaned for the cache, where "../" becomes "_", but the request below still asks
  // for the name as listed. The section is added to the address: "host" turns /zorv into
  // /zorv-host.
  EXPECT_EQ(repo->DownloadPackage(R"({"filename": "../pc.zorv", "section": "host"})"_json),
            scratch / "_pc.zorv");
  EXPECT_EQ(last_request(), "GET /zorv-host/../pc.zorv");
  EXPECT_EQ(repo->DownloadHostPackage("../up"), scratch / "_up.zorv");
  EXPECT_EQ(repo->HttpHead("x").content_length, 7);
}

TEST_F(Repo, OffersItsClientCertificateToItsOwnServerOnly) {
  // Both requests below reach this one server, under two host names. The repo is configured with
  // the first, so the numeric address counts as a foreign server.
  const TTestServer secure([](const TServedRequest&) { return Answer(200, "x"); },
                           {CertificatePath("server-chain.crt"), CertificatePath("server.key")});
  repo->Configure([&](TRepoSettings& settings) {
    settings.repo_url = secure.Url();
    settings.verify_cert = "0";
    settings.client_certificate = CertificatePath("client.crt");
    settings.client_private_key = CertificatePath("client-encrypted.key");
  });
  int key_uses = 0;
  THttpSettings http = repo->GetHttpSettings();
  // The private key is encrypted, so its password is asked for when the key is used. Counting
  // those calls shows whether the certificate was offered.
  http.on_private_key_password = [&](const TNetTlsContext&) { return ++key_uses, TSecret(kTestKeyPassword); };
  repo->SetHttpSettings(http);
  repo->DownloadFile(Format("https://127.0.0.1:%/a", secure.Port()));
  EXPECT_EQ(key_uses, 0);
  repo->DownloadFile(secure.Url("/a"));
  EXPECT_GT(key_uses, 0);
}

TEST_F(Repo, CleansUnlistedPackagesOnceItKnowsTheIndex) {
  Publish(IndexOf({"listed"}));
  for (const char* name : {"LISTED.zorv", "old.zorv", "old.txt", "sub/old.zorv"}) scratch.Write(name, "");
  // Reading the index as a document does not give the repo the list of its packages, so the
  // cleanup must delete nothing yet.
  repo->GetIndex(TIndexForm::Document);
  repo->CleanupPackagesCache();
  EXPECT_TRUE(FileExists(scratch / "old.zorv"));
  repo->GetIndex(TIndexForm::Tree);
  // No cleanup is called after the tree is read: it has happened by the time the repo is
  // destroyed. LISTED.zorv is kept because case is ignored, and files of other types or in
  // subfolders are not touched.
  repo.reset();
  EXPECT_THAT(FindFiles(scratch.Path(), "*", {false}), ElementsAre("LISTED.zorv", "Packages", "old.txt"));
  EXPECT_TRUE(FileExists(scratch / "sub/old.zorv"));
}

}  // namespace
}  // namespace zorv

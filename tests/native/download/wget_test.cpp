#include "download/download_process.h"
#include "download/zorv_wget.h"
#include "native/http_server.h"
#include "native/testing.h"

namespace zorv {
namespace {

// An alternate source that does what the test says, and notes what it is told.
struct TScriptedPeer : IWGetAlternate {
  int OnDownload(const THttpClientSocket&, const TWGetRequest&, TWGetOutcome&, std::string_view, int64_t size,
                 TStreamRedirect& stream) override {
    events.push_back(Format("asked from % of %", stream.MissingRange().start, size));
    return deliver(stream);
  }
  int OnDownloading(const TWGetRequest&, const TWGetOutcome&, const TFile&, int64_t size) override {
    offered.push_back(size);
    return 7;
  }
  std::unique_ptr<IWGetCopy> OnTransfer(const TWGetRequest&, const TWGetOutcome&, int64_t) override {
    return nullptr;
  }
  TWGetPublisher OnDownloaded(const TWGetRequest&, TWGetOutcome&, const TFile& part, const std::string& final,
                              int number, std::unique_ptr<IWGetCopy>) override {
    std::string content(64, '\0');
    content.resize(part.ReadAt(0, content));
    events.push_back(Format("got % as %", content, number));
    if (!publishes) return TWGetPublisher::Engine;
    RenameReplacing(part.Path(), final);
    return TWGetPublisher::Source;
  }
  void OnDeliveredWrong(const TWGetRequest&, const TWGetOutcome&) override { events.emplace_back("blamed"); }
  void WithdrawRegistration(int number) override { events.push_back(Format("withdrawn %", number)); }
  bool NetworkInterfaceChanged() override { return moved; }
  TWGetActivityFlags ActivityFlags() override { return {}; }

  std::function<int(TStreamRedirect&)> deliver = [](TStreamRedirect&) { return 0; };
  TStrings events;
  std::vector<int64_t> offered;
  bool moved = false;
  bool publishes = false;
};

struct Engine : testing::Test {
  std::string Download() {
    THttpClientSocket client(TUri::Parse(server.Url()).value());
    WGet(client, "file", folder / "file", request, outcome);
    return FileToString(outcome.path);
  }
  TStrings Gets() const {
    TStrings ranges;
    for (const TServedRequest& request : server.Requests()) {
      if (request.method == "GET") ranges.push_back(request.Header("Range"));
    }
    return ranges;
  }

  std::string served = "0123456789";
  size_t head_shortfall = 0;  // what HEAD leaves out of the size that it announces
  const TScratchFolder folder;
  const TTestServer server{[this](const TServedRequest& request) {
    if (request.target == "/file.sha3-256")
      return Answer(200, HexDigest(THashKind::Sha3_256, served) + " file\n");
    if (request.method == "HEAD") return Answer(200, served.substr(0, served.size() - head_shortfall));
    if (request.Header("Range") != "bytes=4-") return Answer(200, served);
    return Answer(206, served.substr(4), "Content-Range: bytes 4-9/10\r\n");
  }};
  const std::shared_ptr<TScriptedPeer> peer = std::make_shared<TScriptedPeer>();
  TWGetRequest request{.alternate = peer,
                       .resume = true,
                       .hasher = THashKind::Sha3_256,
                       .hash = HexDigest(THashKind::Sha3_256, served)};
  TWGetOutcome outcome;
};

TEST_F(Engine, TakesTheRestFromAPeer) {
  folder.Write("file.part", "0123");
  peer->deliver = [](TStreamRedirect& stream) { return stream.Write("456789"), 206; };
  EXPECT_EQ(Download(), served);
  EXPECT_THAT(Gets(), IsEmpty());
  EXPECT_THAT(peer->events, ElementsAre("asked from 4 of 10", "got 0123456789 as 0"));
  EXPECT_EQ(WGetSource(outcome.steps), "Peercache");
}

TEST_F(Engine, UndoesAPeerThatDies) {
  folder.Write("file.part", "0123");
  request.timeout = std::chrono::seconds(4);  // under the peer's throttle the rest would take six
  peer->deliver = [](TStreamRedirect& stream) -> int {
    stream.Write("garbage that is too long");
    stream.SetLimitBandwidth(1);
    throw ESocketClosed("gone");
  };
  EXPECT_EQ(Download(), served);
  EXPECT_THAT(Gets(), ElementsAre("bytes=4-"));
  EXPECT_THAT(peer->events, ElementsAre("asked from 4 of 10", "got 0123456789 as 7"));
}

TEST_F(Engine, AsksForAllAfterAPeerThatStartedOver) {
  folder.Write("file.part", "0123");
  peer->deliver = [](TStreamRedirect& stream) {
    return stream.Begin({.status = 200}), stream.Write("01"), 0;
  };
  EXPECT_EQ(Download(), served);
  EXPECT_THAT(Gets(), ElementsAre(""));
}

TEST_F(Engine, OffersAGrowingFileWithTheSizeThatTheAnswerGives) {
  head_shortfall = 3;
  // From scratch, a resume that the server answers with the rest, and one that it answers with all.
  for (const char* kept : {"", "0123", "01"}) {
    folder.Write("file.part", kept);
    EXPECT_EQ(Download(), served);
    RemoveFile(folder / "file");
  }
  EXPECT_THAT(Gets(), ElementsAre("", "bytes=4-", "bytes=2-"));
  EXPECT_THAT(peer->offered, ElementsAre(10, 10, 10));
}

TEST_F(Engine, TurnsToTheServerAloneAfterWrongBytes) {
  peer->deliver = [](TStreamRedirect& stream) { return stream.Write("damaged..."), 200; };
  EXPECT_EQ(Download(), served);
  EXPECT_THAT(peer->events, ElementsAre("asked from 0 of 10", "blamed", "got 0123456789 as 7"));
  EXPECT_EQ(WGetSource(outcome.steps), "Default");

  RemoveFile(folder / "file");
  peer->events.clear();
  served = "also wrong";
  EXPECT_THAT(ERROR_OF(Download()), HasSubstr("hash failure"));
  EXPECT_THAT(peer->events, ElementsAre("asked from 0 of 10", "blamed", "withdrawn 7"));
  EXPECT_THAT(ListFolder(folder.Path()), IsEmpty());
  // What the failure reached stays for the caller.
  EXPECT_TRUE(outcome.steps.Has(wgsDeleteFile));
  EXPECT_EQ(outcome.response.status, 200);
  EXPECT_EQ(outcome.path, "");
}

TEST_F(Engine, AsksThePeerForTheServersDigest) {
  const std::string digest = HexDigest(THashKind::Sha3_256, served);
  request.hash.clear();
  request.hash_from_server = true;
  peer->deliver = [](TStreamRedirect& stream) { return stream.Write("0123456789"), 200; };
  EXPECT_EQ(Download(), served);
  EXPECT_EQ(outcome.digest, digest);
  EXPECT_THAT(peer->events, ElementsAre("asked from 0 of 10", "got 0123456789 as 0"));
}

TEST_F(Engine, LeavesTheFileToAPeerThatPublishedIt) {
  peer->publishes = true;
  EXPECT_EQ(Download(), served);
  EXPECT_THAT(ListFolder(folder.Path()), ElementsAre(testing::Field(&TFolderEntry::name, "file")));
}

TEST_F(Engine, StopsWhenAPeerSwallowsTheCallersError) {
  request.on_progress = [calls = 0](const TStreamProgress&) mutable {
    if (++calls == 1) throw ETransferStopped();
  };
  peer->deliver = [](TStreamRedirect& stream) { return ERROR_OF(stream.Write("01")), 0; };
  EXPECT_THROW(Download(), ETransferStopped);
  EXPECT_THAT(Gets(), IsEmpty());
}

TEST_F(Engine, FillsAndChecksTheHashCache) {
  folder.Write("cache/file", "damaged");
  request.hash_cache_dir = folder / "cache";
  EXPECT_EQ(Download(), served);
  folder.Write("file", "stale");
  EXPECT_EQ(Download(), served);
  EXPECT_THAT(Gets(), ElementsAre(""));
  EXPECT_EQ(WGetSource(outcome.steps), "Localcache");
}

TEST_F(Engine, StopsForACanceledNotification) {
  TDefaultProgressNotification notification;
  notification.SetCanceled(true);
  TZorvWgetTarget target{folder / "file"};
  EXPECT_EQ(ERROR_OF(ZorvWget(server.Url(), target, {.notification = &notification})),
            "Download stopped by the user");
  EXPECT_THAT(ListFolder(folder.Path()), IsEmpty());
}

TEST_F(Engine, GetsItsPeerCacheFromTheProcessWhichRetriesAndReplacesIt) {
  TStrings secrets;
  const auto create = [&](const TPeerCacheSetup& setup) -> TRunningPeerCache {
    secrets.push_back(setup.secret.Reveal());
    if (secrets.size() == 1) throw EError("no network yet");
    return {peer, "192.0.2.1:8099"};
  };
  TMGetProcess process({.secret_hexa = TSecret("41")},
                       {.create_peer_cache = create, .use_peer_cache = true, .track_network = true});
  TMGetDownload download{
      .dest_file = folder.Path(), .hash_value = HexDigest(THashKind::Md5, served), .silent = true};
  for (int i = 0; i < 3; ++i) {
    process.Execute(server.Url("/file"), download, outcome);
    EXPECT_EQ(outcome.path, folder / "file");
  }
  EXPECT_EQ(peer->events.size(), 4U);

  process.SetPeerSecretHexa(TSecret("42"));
  peer->moved = true;
  EXPECT_EQ(process.StartPeerCache().ip_port, "192.0.2.1:8099");
  EXPECT_THAT(secrets, ElementsAre("A", "A", "B"));
}

}  // namespace
}  // namespace zorv

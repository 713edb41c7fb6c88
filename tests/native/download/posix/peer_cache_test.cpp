// Two agents in one process, so that ThreadSanitizer sees both ends.
#include "download/peers/peer_cache.h"

#include <sched.h>

#include <future>

#include "base/owners.h"
#include "base/string_lists.h"
#include "crypto/random.h"
#include "download/zorv_wget.h"
#include "native/http_server.h"
#include "native/testing.h"

namespace zorv {
namespace {

// This thread, and all that it starts, are in a private network with the interfaces "a" and "b".
class PeerCacheThreads : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(unshare(CLONE_NEWNET), 0) << "network namespaces are needed";
    // NOLINTNEXTLINE(cert-env33-c)
    ASSERT_EQ(std::system("ip link set lo up && ip link add name a type veth peer name b && "
                          "ip addr add 10.78.0.1/24 brd + dev a && ip addr add 10.78.0.2/24 brd + dev b && "
                          "ip link set dev a up && ip link set dev b up && "
                          "until [ $(ip link | grep -c 'state UP') = 2 ]; do sleep 0.01; done"),
              0);
  }

  void TearDown() override {
    setns(static_cast<int>(home_.Handle()), CLONE_NEWNET);
    FlushNetAddressCaches();
  }

  std::shared_ptr<TMGetProcess> StartAgent(const std::string& name, THttpPeerCacheOptions more = {}) {
    auto process = std::make_shared<TMGetProcess>(
        TPeerCacheSetup{
            .settings = {.options = more + THttpPeerCacheOptions{pcoUseFirstResponse, pcoSelfSignedHttps,
                                                                 pcoHttpDirect},
                         .interface_name = name,
                         .broadcast_timeout_ms = name == "a" ? 1 : 10000,
                         .http_timeout_ms = 10000,
                         .cache_temp_path = folder_ / name,
                         .cache_perm_path = ""},
            .secret = TSecret("secret")},
        TMGetProcessOptions{.create_peer_cache = CreatePeerCache, .use_peer_cache = true});
    EXPECT_TRUE(process->StartPeerCache().source);
    return process;
  }

  const TFile home_{"/proc/thread-self/ns/net", TOpenMode::Read};
  const TScratchFolder folder_;
};

TEST_F(PeerCacheThreads, DownloadsOutliveThePeerCachesThatServeThem) {
  const std::string content = RandomBytes(1 << 20);
  const TTestServer origin([&](const TServedRequest&) { return Answer(200, content); });
  int count = 0;
  const auto fetch = [&](const std::shared_ptr<TMGetProcess>& process, bool direct,
                         TOnStreamProgress progress) {
    return std::async(std::launch::async, [&, process, direct, progress,
                                           path = folder_ / std::to_string(++count)] {
      TZorvWgetTarget target{path};
      const TZorvWgetOptions options{
          .hash = HexDigest(THashKind::Sha256, content), .process = process, .on_print_progress = progress};
      if (!direct || !LocalPeerCacheWget(origin.Url("/file"), target, options)) {
        ZorvWget(origin.Url("/file"), target, options);
      }
      EXPECT_TRUE(FileToString(path) == content);
    });
  };
  const auto a = StartAgent("a");
  fetch(a, false, [](const TStreamProgress&) {}).get();

  for (const bool retire : {false, true}) {
    RemoveTree(folder_ / "b");
    const auto b = StartAgent("b");
    const auto progress = [&](const TStreamProgress& state) {
      if (!retire || state.received == 0) return;
      a->RetirePeerCache();
      b->RetirePeerCache();
    };
    std::vector<std::future<void>> downloads;
    for (const bool direct : {true, false, true, false, true, false})
      downloads.push_back(fetch(b, direct, progress));
    for (std::future<void>& download : downloads) download.get();
    EXPECT_TRUE(retire || std::ranges::count(origin.RequestLines(), "GET /file") == 1);
  }
}

TEST_F(PeerCacheThreads, EndsOnlyTheOfferOfAFileThatItOffered) {
  TLogFamily& log = PeercacheLog();
  log.SetFile(folder_ / "log");
  log.SetLevels(kAllLogLevels);
  const TScopeExit quiet([&] { log.SetLevels({}); });
  const auto agent = StartAgent("a", {pcoVerboseLog});
  // Too small to be offered, then large enough.
  for (const size_t size : {1000, 1 << 20}) {
    const std::string content = RandomBytes(size);
    const TTestServer origin([&](const TServedRequest&) { return Answer(200, content); });
    TZorvWgetTarget target{folder_ / "file"};
    ZorvWget(origin.Url("/file"), target, {.hash = HexDigest(THashKind::Sha256, content), .process = agent});
    EXPECT_EQ(FileToString(target.path), content);
  }
  TStrings ends;
  for (const std::string& line : SplitLines(FileToString(folder_ / "log"))) {
    if (const size_t at = line.find("Done("); at != line.npos) ends.push_back(line.substr(at));
  }
  EXPECT_THAT(ends, ElementsAre("Done(1)=true n=0 used=0/1"));
}

}  // namespace
}  // namespace zorv

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/string_lists.h"
#include "download/peers/direct_address.h"
#include "download/peers/holdings.h"
#include "download/peers/peer_client.h"
#include "native/testing.h"
#include "net/ban_list.h"

namespace zorv {
namespace {

TPeerIdentity At(uint32_t ip) { return {.adapter = {.addresses = {{ip, 24}}}}; }

TEST(PeerMessage, HasItsLayout) {
  const THttpPeerCacheMessage message{
      .kind = pcfRequest,
      .seq = 0x0102,
      .uuid = TPeerUuid::Parse("{00112233-4455-6677-8899-AABBCCDDEEFF}").value(),
      .ip4 = 0x0A000001,
      .hash = THashDigest::FromHexText(std::string(64, 'e')).value(),
      .size = 7,
      .opaque = 9};
  const std::string bytes = message.Bytes();
  ASSERT_EQ(bytes.size(), 192U);
  EXPECT_EQ(ToHex(bytes.substr(0, 29)), "020201000033221100554477668899aabbccddeeff000000000a000001");
  EXPECT_EQ(ToHex(bytes.substr(52, 2) + bytes[117] + bytes[141]), "02ee0709");
  EXPECT_EQ(THttpPeerCacheMessage::FromBytes(bytes).Bytes().substr(0, 150), bytes.substr(0, 150));
  EXPECT_EQ(Crc32c(Crc32c(0, "1234"), "56789"), 0xE3069283);
}

TEST(PeerCrypt, TellsWhatIsWrong) {
  THttpPeerCrypt crypt(TSecret("secret"), At(1));
  const THttpPeerCacheMessage good = crypt.MessageInit(pcfBearer);
  const std::string frame = crypt.MessageEncrypt(good), bearer = crypt.BearerEncode(good);
  const auto changed = [&](auto change) {
    THttpPeerCacheMessage message = good;
    change(message);
    return crypt.MessageDecrypt(crypt.MessageEncrypt(message)).result;
  };
  EXPECT_EQ(crypt.MessageDecrypt(frame + "x").result, mdLen);
  EXPECT_EQ(THttpPeerCrypt(TSecret("other")).MessageDecrypt(frame).result, mdCrc);
  EXPECT_EQ(changed([](auto& m) { m = {.kind = pcfPong, .seq = m.seq + 1, .dest_ip4 = 1}; }), mdSeq);
  EXPECT_EQ(changed([](auto& m) { m = {.kind = pcfPong, .seq = m.seq + 1, .dest_ip4 = 2}; }), mdOk);
  EXPECT_EQ(changed([](auto& m) { m.kind = pcfInvalid; }), mdKind);
  EXPECT_EQ(changed([](auto& m) { m.hardware = static_cast<TMacAddressKind>(7); }), mdHw);
  EXPECT_EQ(changed([](auto& m) { m.hash.algo = static_cast<THashAlgo>(15); }), mdAlgo);
  EXPECT_EQ(crypt.BearerDecode(bearer, pcfBearer).result, mdOk);
  EXPECT_EQ(crypt.BearerDecode(bearer, pcfBearerDirect).result, mdBearer);
  EXPECT_EQ(crypt.BearerDecode(bearer.substr(1)).result, mdBLen);
  EXPECT_EQ(crypt.BearerDecode(bearer + "x").result, mdBParam);
  EXPECT_EQ(crypt.BearerDecode("*" + bearer.substr(1)).result, mdB64);

  // A CRC is linear, so anybody can mend it after a change.
  std::string forged = frame.substr(0, 240), difference(240, '\0');
  forged[20] = static_cast<char>(forged[20] ^ 1);
  difference[20] = 1;
  AppendLittleEndian(forged, TByteReader(frame).Seek(240).ReadLittleEndian<uint32_t>() ^
                                 Crc32c(0, difference) ^ Crc32c(0, std::string(240, '\0')));
  EXPECT_EQ(crypt.MessageDecrypt(forged).result, mdAes);

  const std::string parameters = crypt.BearerEncode(good, "{}").substr(THttpPeerCrypt::kBearerSize);
  EXPECT_FALSE(crypt.BearerParameters(bearer + parameters));
}

TEST(PeerOrder, GoesByKindHardwareSpeedAndLoad) {
  const THttpPeerCacheMessage best_first[] = {
      {.kind = pcfResponseFull, .speed = 100, .hardware = makEthernet, .connections = 1},
      {.kind = pcfResponseFull, .speed = 100, .hardware = makEthernet, .connections = 2},
      {.kind = pcfResponseFull, .speed = 10, .hardware = makEthernet},
      {.kind = pcfResponseFull, .speed = 300, .hardware = makWifi},
      {.kind = pcfResponseFull, .hardware = makPpp},
      {.kind = pcfResponseFull, .hardware = makTunnel},
      {.kind = pcfResponsePartial, .speed = 1000, .hardware = makEthernet}};
  for (size_t i = 1; i < std::size(best_first); ++i) {
    EXPECT_TRUE(std::is_lt(ComparePeerResponses(best_first[i - 1], best_first[i]))) << i;
  }
}

TEST(DirectAddress, LeadsBackToItsUrl) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://host:8443/a/b?c=d", "/https/host_8443/a/b?c=d"},
      {"https://my_repo/a", "/https/my_repo/a"},
      {"http://repo_2/a", "/http/repo_2_80/a"},
      {"http://[::1]:81/a", "/http/[::1]_81/a"}};
  for (const auto& [url, path] : cases) {
    EXPECT_EQ(HttpDirectUri(TSecret("secret"), {url, std::string(32, '0')}).value().url, path);
    EXPECT_EQ(DecodeDirectUri(path).value().Text(), url);
  }
  EXPECT_FALSE(HttpDirectUri(TSecret("secret"), {"http://host/a", std::string(31, '0')}));
}

TEST(DirectAddress, ShowsNoQuery) {
  for (const auto& [path, shown] : {std::pair{"/https/host_8443/a/b?token=1", "/https/host_8443/a/b"},
                                    {"/?host=/a/b", "/?host=/a/b"},
                                    {"/?/http/host/a?token=1", "/?/http/host/a"},
                                    {"/?", "/?"}}) {
    EXPECT_EQ(ShownUrl(path), shown);
  }
}

// A partial file offered under one digest, and a buffer to read it into.
class TPartialsTest : public testing::Test {
 protected:
  const TScratchFolder folder;
  const THashDigest digest{hfMD5, "digest"};
  THttpPartials partials;
  std::string buffer = std::string(16, '\0');
};

TEST_F(TPartialsTest, LastAsLongAsTheirWriterOrAReader) {
  const std::string path = folder.Write("file.part", "abc");
  EXPECT_EQ(partials.Add(TFile(path, TOpenMode::Read), digest, 0), 0);
  const int id = partials.Add(TFile(path, TOpenMode::Read), digest, 3);
  EXPECT_EQ(partials.Associate(partials.Find(digest), DefaultLog())->Read(0, buffer), 3U);

  auto reader = partials.Associate(partials.Find(digest), DefaultLog(), {.hold_back_last_byte = true});
  EXPECT_EQ(reader->Read(0, buffer), 2U);
  EXPECT_EQ(reader->Read(2, buffer), 0U);
  partials.Done(id);
  RenameReplacing(path, folder / "file");
  EXPECT_EQ(reader->Read(2, buffer), 1U);
  reader.reset();
  EXPECT_EQ(partials.Used(), 0U);

  const int stalled = partials.Add(TFile(folder / "file", TOpenMode::Read), digest, 9);
  reader =
      partials.Associate(partials.Find(digest), DefaultLog(), {.patience = std::chrono::milliseconds(-1)});
  EXPECT_EQ(ERROR_OF(reader->Read(3, buffer)), "The download has stalled");
  partials.Abort(stalled);
  EXPECT_EQ(ERROR_OF(reader->Read(0, buffer)), "The download was withdrawn");
  EXPECT_FALSE(partials.Find(digest));
}

TEST_F(TPartialsTest, HoldBackTheEndOfEachAnswerForReadersWhoDoNotCheck) {
  const std::string path = folder.Write("file.part", "0123456789");
  const int id = partials.Add(TFile(path, TOpenMode::Read), digest, 10);
  const auto reader = [&](int64_t start, int64_t end) {
    auto content = partials.Associate(partials.Find(digest), DefaultLog(), {.hold_back_last_byte = true});
    content->Select(start, end);
    return content;
  };
  auto whole = reader(0, 10);
  auto inside = reader(2, 5);
  auto beyond = reader(6, 8);
  auto peer = partials.Associate(partials.Find(digest), DefaultLog());
  peer->Select(2, 5);
  EXPECT_EQ(whole->Read(0, buffer), 9U);
  EXPECT_EQ(inside->Read(2, buffer), 2U);
  EXPECT_EQ(inside->Read(4, buffer), 0U);
  EXPECT_EQ(beyond->Read(6, buffer), 1U);
  EXPECT_EQ(beyond->Read(7, buffer), 0U);
  EXPECT_EQ(peer->Read(2, std::span(buffer).first(3)), 3U);

  // Once verified, the bytes come from a copy, since the file being written goes to the caller.
  const std::string copy = folder.Write("copy", "0123456789");
  const std::shared_ptr<THttpPartial> done = partials.Done(id);
  done->SwitchTo(TFile(copy, TOpenMode::Read));
  TFile(path, TOpenMode::Update).Write("xxxxxxxxxx");
  EXPECT_EQ(inside->Read(4, buffer), 1U);
  EXPECT_EQ(buffer[0], '4');
  EXPECT_EQ(beyond->Read(7, buffer), 1U);
  EXPECT_EQ(buffer[0], '7');
  EXPECT_EQ(whole->Read(9, buffer), 1U);
  EXPECT_EQ(buffer[0], '9');
}

// On an adapter that it never sends on: only its holdings are used.
THttpPeerCacheSettings QuietSettings(const std::string& cache) {
  const std::vector<TMacAddress> adapters = GetMacAddresses();
  const auto named =
      std::ranges::find_if(adapters, [](const TMacAddress& each) { return !each.addresses.empty(); });
  EXPECT_NE(named, adapters.end()) << "an adapter with an address is needed";
  return {.options = {pcoVerboseLog},
          .interface_name = named == adapters.end() ? "" : named->name,
          .cache_temp_path = cache,
          .cache_perm_path = ""};
}

TEST(Partials, LogHowManyReadThem) {
  const TScratchFolder folder;
  TLogFamily log("TPeercacheLog");
  log.SetLevels(kAllLogLevels);
  log.SetFile(folder / "log");
  TPeerAgent agent({.settings = QuietSettings(folder / "cache"), .secret = TSecret("secret")}, log);
  TPeerHoldings holdings(agent);
  const THashDigest digest{hfMD5, "digest"};
  const std::string path = folder.Write("file.part", "abc");
  std::string buffer(8, '\0');
  THttpPartials& partials = holdings.partials;
  const int id = partials.Add(TFile(path, TOpenMode::Read), digest, 3, NowUtc() - std::chrono::hours(1));
  // Who answers a broadcast, or finds another size, reads nothing.
  EXPECT_EQ(holdings.PartialFileName({.kind = pcfRequest, .hash = digest, .size = 3}, false).status, 200);
  EXPECT_EQ(holdings.Find({.kind = pcfBearer, .hash = digest, .size = 4}, true).status, 406);
  auto first = holdings.Find({.kind = pcfBearer, .hash = digest, .size = 3}, true).content;
  auto second = holdings.Find({.kind = pcfBearer, .hash = digest}, true).content;
  EXPECT_EQ(first->Read(0, buffer), 3U);
  first.reset();
  partials.Done(id);
  second.reset();

  TStrings messages;
  for (const std::string& line : SplitLines(FileToString(folder / "log"))) {
    const std::string message = line.substr(line.find("trace") + 6);
    if (Contains(line, "trace") && !message.starts_with("Create:") && !message.starts_with("LocalFileName:"))
      messages.push_back(message);
  }
  const std::string found = Format("PartialFileName: % id=1 size=3 msg: size=", path);
  EXPECT_THAT(messages, ElementsAre(Format("Add(%,size=3)=1 n=0 used=1/1", path), found + "3 start=0 end=0",
                                    found + "4 start=0 end=0", found + "3 start=0 end=0",
                                    Format("Associate(%)=true n=1 used=1/1", path), found + "0 start=0 end=0",
                                    Format("Associate(%)=true n=2 used=1/1", path),
                                    Format("ProcessBody=hrpDone id=1 fn=%", path),
                                    "Remove(1)=true n=1 FileSetDate used=1/1", "Done(1)=true n=1 used=0/1",
                                    "Remove(1)=true n=0 used=0/1"));
}

TEST(BanList, ForgetsAfterItsPeriods) {
  TBanList bans(3, "10.0.0.1");
  EXPECT_FALSE(bans.Ban("10.0.0.1"));
  bans.Ban("10.0.0.2");
  for (int period = 0; period < 4; ++period) {
    EXPECT_TRUE(bans.IsBanned("10.0.0.2"));
    bans.Rotate();
  }
  EXPECT_FALSE(bans.IsBanned("10.0.0.2"));
}

TEST(PeerBans, FollowHowTheRequestFailed) {
  struct TCase {
    TPeerFailure failure;
    bool from_broadcast, last_peer;
  };
  for (const auto& [failure, from_broadcast, last_peer] : {
           TCase{TPeerFailure::kNone, false, false},
           // A server that is full closes new connections, which is no fault of the peer.
           TCase{TPeerFailure::kRefused, false, false},
           // The last peer may have gone away since it was asked.
           TCase{TPeerFailure::kBroken, true, false},
           TCase{TPeerFailure::kStalled, true, true},
           TCase{TPeerFailure::kOverrun, true, true},
       }) {
    EXPECT_EQ(BansPeer(failure, true), from_broadcast) << static_cast<int>(failure);
    EXPECT_EQ(BansPeer(failure, false), last_peer) << static_cast<int>(failure);
  }
}

TEST(BanList, KeepsTheNewestWithinItsBound) {
  TBanList bans(3, "10.0.0.1", 3);
  for (const char* address : {"10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.2", "10.0.0.5"}) bans.Ban(address);
  // A second ban makes an address the newest again.
  EXPECT_EQ(bans.Count(), 3u);
  EXPECT_THAT((std::vector{bans.IsBanned("10.0.0.2"), bans.IsBanned("10.0.0.3"), bans.IsBanned("10.0.0.4"),
                           bans.IsBanned("10.0.0.5")}),
              ElementsAre(true, false, true, true));
  for (int period = 0; period < 4; ++period) bans.Rotate();
  EXPECT_EQ(bans.Count(), 0u);
}

TEST(BanList, KeepsWhatAForgedSenderClaimsFromAnAddressThatProvedItself) {
  TBanList bans(3, "10.0.0.1");
  bans.Vouch("10.0.0.2");
  EXPECT_FALSE(bans.BanSender("10.0.0.2"));
  EXPECT_TRUE(bans.BanSender("10.0.0.3"));
  EXPECT_FALSE(bans.IsBanned("10.0.0.2"));
  // What it did itself still bans it.
  EXPECT_TRUE(bans.Ban("10.0.0.2"));
  EXPECT_TRUE(bans.IsBanned("10.0.0.2") && bans.IsBanned("10.0.0.3"));
}

}  // namespace
}  // namespace zorv

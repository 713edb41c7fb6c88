#include "clients/cache/memcache_client.h"
#include "crypto/aes.h"
#include "native/http_server.h"
#include "native/testing.h"
#include "platform/account.h"
#include "platform/files.h"

namespace zorv {
namespace {

TZorvMemcacheClient ClientOf(const TTestServer& service) {
  return TZorvMemcacheClient({.port = std::to_string(service.Port()), .login_required = true});
}

TEST(MemcacheLogin, IsRepeatedWhenTheTokenIsRefused) {
  const TScratchFolder folder;
  int logins = 0;
  const TTestServer service([&](const TServedRequest& request) {
    const auto [path, text] = SplitOnce(request.target, "?");
    if (path != "/login") return Answer(request.Header("Authorization") == "Bearer t2" ? 200 : 401);
    const TQuery query(text);
    EXPECT_EQ(query["user"], GetCurrentUserSid());
    const std::string token =
        TAesCbc(DeriveAesKey(query["secret"])).EncryptPkcs7("t" + std::to_string(++logins));
    return Answer(200, folder.Write("token", token) + "\r\n");
  });
  TZorvMemcacheClient cache = ClientOf(service);
  EXPECT_TRUE(cache.Set("k", "v"));
  EXPECT_EQ(cache.Token().Reveal(), "t2");
  EXPECT_FALSE(FileExists(folder / "token"));
}

TEST(MemcacheLogin, LeavesAFileThatIsNoToken) {
  const TScratchFolder folder;
  const std::string victim = folder.Write("victim", std::string(64, 'x'));
  const TTestServer service([&](auto&) { return Answer(200, victim); });
  TZorvMemcacheClient cache = ClientOf(service);
  EXPECT_FALSE(cache.Exists("k"));
  EXPECT_EQ(cache.LastError(), "Unable to get auth token");
  EXPECT_TRUE(FileExists(victim));
}

TEST(MemcacheLogin, IsGivenUpWhenTheServiceWantsNone) {
  const TTestServer service([](auto&) { return Answer(200); });
  TZorvMemcacheClient cache = ClientOf(service);
  EXPECT_TRUE(cache.Exists("a") && cache.Delete("a"));
  EXPECT_THAT(service.RequestLines(),
              ElementsAre(StartsWith("GET /login?user="), "HEAD /?key=a", "DELETE /?key=a"));
}

}  // namespace
}  // namespace zorv

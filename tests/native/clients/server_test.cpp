/*
 * Runs a server client against a test peer that answers over HTTP. Tests register answers with On,
 * act through the fixture's server object and then read peer.RequestLines or LastRequest to see
 * what was really sent. An answer must be registered before the request that needs it, and
 * registering a path again replaces the earlier answer. A path without an answer gives 404, which
 * is enough where a test only looks at the request. Several checks count requests, so an extra
 * call in the middle of a test can break them.
 */
#include <future>

#include "base/format.h"
#include "clients/server/background_request.h"
#include "clients/server/json_requests.h"
#include "crypto/signature_checker.h"
#include "fixtures.h"
#include "native/threads.h"
#include "platform/files.h"

namespace zorv {
namespace {

// The user_acls value true grants the right for whatever scope is asked: the tests that log in
// with this answer find "view" granted for "" as well as for "x".
constexpr char kLoginAnswer[] = R"({"success": true, "result": {"server_uuid": "u1", "edition": "e",
    "auth_result": {"user": "bob", "auth_method": "ldap", "roles": ["a"]}, "user_acls": {"view": true}}})";

TEST_F(TServerTest, SettingsGoThroughAnIniFile) {
  const std::string text =
      "[global]\ntimeout=5\nverify_cert=0\nhttp_proxy=p:1\nzorv_server=https://a/b/\n"
      "[second]\nzorv_server=https://c/d\ntimeout=9000\nuse_http_proxy_for_server=yes\nenabled=0\n";
  const std::string path = folder.Write("a.ini", text);
  server.LoadFromIni(path);
  // A small timeout is taken as seconds and a large one as milliseconds: 5 becomes 5000 here,
  // while 9000 in the second section stays 9000.
  EXPECT_EQ(server.Settings().timeout_ms, 5000);
  // The proxy is set but not used, because [global] lacks use_http_proxy_for_server. The second
  // section has that switch and inherits p:1 from [global].
  EXPECT_EQ(server.Settings().http_proxy, "");
  server.SaveToIni();
  // Saving unchanged settings leaves the text as it was, so the 5000 ms in memory do not turn
  // timeout=5 into another number.
  EXPECT_EQ(FileToString(path), text);

  server.LoadFromIni(path, "second", true);
  server.SaveToIni(folder / "b.ini");
  TZorvServer other;
  other.LoadFromIni(folder / "b.ini", "second");
  // The loaded enabled=0 holds for this object only. After the trip through b.ini the other object
  // reports enabled as true.
  EXPECT_FALSE(server.Settings().enabled);
  EXPECT_EQ(other.SaveToJson(), R"({"name": "c_d", "zorv_server": "https://c/d", "verify_cert": "0",
      "spn_domain": "", "client_certificate": "", "client_private_key": "", "http_proxy": "p:1", "timeout": 9000,
      "http_keep_alive_ms": 60000, "enabled": true})"_json);
}

TEST_F(TServerTest, ASaveThatCannotLockTheFileSaysWhy) {
  const std::string path = folder / "b.ini";
  // Writing a file below b.ini.lock makes a folder of that name, so the lock file cannot be
  // opened.
  folder.Write("b.ini.lock/kept", "");
  server.LoadFromIni(folder.Write("a.ini", "[global]\nzorv_server=https://a/b\n"));
  EXPECT_THAT(ERROR_OF(server.SaveToIni(path)),
              StartsWith(Format("Unable to change settings file %: Unable to open %.lock: ", path, path)));
  EXPECT_FALSE(FileExists(path));
}

// The value of verify_cert is looked up in server_certificates, and the certificate found there is
// written to a file. Of the name "../../ca" only "ca" reaches the file name. The timeout "x" is no
// number and does not stop the load.
TEST_F(TServerTest, JsonSettingsCarryTheServersCertificate) {
  On("ping", R"({"success": true, "result": {"uuid": "u"}})");
  const TJsonObject document{
      {"main", TJsonObject{{"zorv_server", peer.Url("/app")}, {"verify_cert", "../../ca"}, {"timeout", "x"}}},
      {"server_certificates", TJsonObject{{"../../ca", CertificateData("ca.crt")}}}};
  // The optional lets the test end the object's life with reset and then look at the disk. The
  // path is copied beforehand, since the second load replaces ca_bundle.
  std::optional<TZorvServer> configured(std::in_place);
  configured->LoadFromJson(document, "main", true);
  const std::string file = configured->Settings().ca_bundle;
  EXPECT_THAT(ReplaceAll(file, "\\", "/"), testing::EndsWith("/server/ca.crt"));
  EXPECT_EQ(configured->GetServerUUID(), "u");
  configured->LoadFromJson(R"({"verify_cert": false})"_json);
  EXPECT_EQ(configured->Settings().ca_bundle, "0");
  configured.reset();
  EXPECT_FALSE(FileExists(file));
}

TEST_F(TServerTest, WhatTheServerSaysOfItselfIsKeptUntilTheUrlChanges) {
  On("ping", R"({"success": true, "result": {"uuid": "u"}})");
  On("api/v3/global_config",
     R"({"success": true, "result": {"kirn_enable": false, "check_password_complexity": 1}})");
  // Two questions cost one ping, as the request list below shows; the configuration is likewise
  // fetched once for three uses.
  EXPECT_TRUE(server.IsServerReachable() && server.IsServerReachable());
  EXPECT_EQ(server.GetGlobalConfig()["kirn_enable"], TJson(false));
  // The answer does not mention repo_sync_enable, so true comes from the client's defaults.
  EXPECT_EQ(server.GetGlobalConfig()["repo_sync_enable"], TJson(true));
  EXPECT_TRUE(server.GetPasswordValidator()("Short-but-good1"));
  EXPECT_THAT(peer.RequestLines(),
              ElementsAre("GET /app/ping?with_version=1", "GET /app/api/v3/global_config"));

  On("ping", Answer(503));
  // An explicit ping is needed to notice the 503, because IsServerReachable answers from what it
  // remembers. The failure changes reachability but leaves the known uuid in place.
  server.Ping();
  EXPECT_FALSE(server.IsServerReachable());
  EXPECT_EQ(server.GetServerUUID(), "u");
  server.SetZorvServerURL(peer.Url("/other"));
  EXPECT_EQ(server.GetServerUUID(), "");
  // Nothing answers below /other, and then the configuration is empty: not even the defaults seen
  // above are filled in.
  EXPECT_TRUE(server.GetGlobalConfig().empty());
}

TEST_F(TServerTest, ARefusedLoginIsAnAnswerToo) {
  On("ping", R"({"success": true, "result": {"uuid": "u"}})");
  On("api/v3/login", R"({"success": false, "msg": "Wrong password"})");
  server.SetSessionUser("bob");
  ASSERT_TRUE(server.IsServerReachable());
  // The refusal arrives as a normal HTTP answer with success false. Login turns it into a false
  // result without throwing, and the server still counts as reachable without a second ping.
  EXPECT_FALSE(server.Login({.method = zlmPassword, .password = TSecret("p")}));
  EXPECT_TRUE(server.IsServerReachable());
  EXPECT_THAT(peer.RequestLines(), ElementsAre("GET /app/ping?with_version=1", "POST /app/api/v3/login"));
}

TEST_F(TServerTest, ANewUrlDropsAllThatBelongedToTheOldServer) {
  server.UseToken(TSecret("t"));
  TZorvServer copy;
  // Assign takes the token along, so the copy can authenticate by itself. The later change of URL
  // on the original drops the token there.
  copy.Assign(server);
  copy.HttpRequest({"a"});
  EXPECT_EQ(LastRequest().Header("Authorization"), "Bearer t");
  server.SetZorvServerURL(peer.Url("/other"));
  server.HttpRequest({"a"});
  EXPECT_EQ(LastRequest().Header("Authorization"), "");
  server.SetZorvServerURL(peer.Url("/app"));

  On("api/v3/login", kLoginAnswer);
  On("api/v3/global_config", R"({"success": true, "result": {"check_password_complexity": true}})");
  server.SetSessionUser("bob");
  ASSERT_TRUE(server.Login({.method = zlmPassword, .password = TSecret("p")}));
  // Holding the old repository keeps its address in use, so the comparison below cannot meet a new
  // object at the same address.
  const std::shared_ptr<TZorvRepo> repo = server.GetRepo();
  EXPECT_TRUE(server.GetPasswordValidator()("Short-but-good1"));
  EXPECT_TRUE(server.HasRight("", "view"));

  server.SetZorvServerURL(peer.Url("/other"));
  EXPECT_NE(server.GetRepo(), repo);
  EXPECT_EQ(server.LoginState().auth_method, "");
  EXPECT_TRUE(server.LoginState().roles.empty());
  EXPECT_FALSE(server.HasRight("", "view"));
  // The same password passed under the old server's configuration. It is refused now, which shows
  // that the validator was built anew.
  EXPECT_FALSE(server.GetPasswordValidator()("Short-but-good1"));
  // The rights from the login are gone, so they were asked for again at the new address.
  EXPECT_THAT(peer.RequestLines(), testing::Contains("GET /other/api/v3/get_current_user_acls"));
}

TEST_F(TServerTest, TheConnectionIsKeptUntilTheUserChanges) {
  server.SetSessionUser("bob");
  server.SetToken(TSecret("t"));
  // The parameter with the empty name is left out and the space becomes %20, giving x=b%20c&n=2.
  // Below, the question mark ending "a?" is not doubled, and a query given as text is sent as it
  // stands.
  server.HttpRequest({"a", {{"x", "b c"}, {"", 1}, {"n", 2}}});
  server.SetToken({});
  server.HttpRequest({"a?", {{"x", 1}}});
  server.SetSessionUser("eve");
  server.HttpRequest({"a", TQuery("x=%20")});
  EXPECT_THAT(peer.RequestLines(),
              ElementsAre("GET /app/a?x=b%20c&n=2", "GET /app/a?x=1", "GET /app/a?x=%20"));
  const std::vector<TServedRequest> requests = peer.Requests();
  EXPECT_EQ(requests[0].Header("Authorization") + requests[1].Header("Authorization"), "Bearer t");
  // Emptying the token leaves the second request on connection 1; changing the session user makes
  // the third one open connection 2.
  EXPECT_THAT((std::vector{requests[1].connection, requests[2].connection}), ElementsAre(1, 2));
}

TEST_F(TServerTest, TheHttpLogShowsConnectionsAndAnswersButNoQuery) {
  TStrings lines;
  TZorvServer logged("tests", [&](std::string_view line) { lines.emplace_back(line); });
  // Assign leaves the log callback given to the constructor in place, otherwise no line would
  // arrive.
  logged.Assign(server);
  logged.HttpRequest({"a", TQuery("token=secret")});
  EXPECT_THAT(lines, ElementsAre(StartsWith("Connected to https://"), "GET " + peer.Url("/app/a") + ": 404"));
}

TEST_F(TServerTest, JsonVerbs) {
  On("broken", Answer(500, R"({"msg": "m"})"));
  On("fine", "[1]");
  // The DV calls do not throw. A 500 with a JSON body still yields a true value, an unregistered
  // path a false one, whereas JsonGet and JsonDelete raise an error for the same two answers.
  EXPECT_TRUE(JsonGetDV(server, {"broken"}));
  EXPECT_FALSE(JsonPostDV(server, "missing", {}, {}));
  EXPECT_THAT(ERROR_OF(JsonGet(server, "missing")), StartsWith("Client Error Not Found (404)"));
  EXPECT_THAT(ERROR_OF(JsonDelete(server, "broken")), StartsWith("Server Error"));
  EXPECT_EQ(ERROR_OF(JsonPost(server, "fine", {}, "", "GET")), "Method GET not handled");
  EXPECT_EQ(JsonPostSO(server, "fine", {}, "é😀", "PUT"), "[1]"_json);
  // The body is pure ASCII. The second character, U+1F600, does not fit 16 bits and is sent as a
  // surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper and lower ten bits give d83d and de00.
  EXPECT_EQ(LastRequest().method + LastRequest().body, R"(PUT"\u00e9\ud83d\ude00")");
}

TEST_F(TServerTest, AnAuthorizationHandlerMayLogInButNotNestRequests) {
  On("private", Answer(401));
  On("api/v3/login", Answer(200, kLoginAnswer, "Set-Cookie: s=1\r\n"));
  // Called when the 401 arrives. A true result makes the client send the refused request again,
  // this time with the cookie that the login brought.
  server.events.on_authorization = [&](auto&...) {
    // A nested request comes back with status 666 and does not throw, even with raise_on_error
    // set. Login is let through.
    EXPECT_EQ(server.HttpRequest({.action = "nested", .raise_on_error = true}).status, 666);
    EXPECT_EQ(server.HttpRequest({.action = "nested", .method = "PUT"}).status, 666);
    // Replaces the 401 before the repeat, which would otherwise be refused again.
    On("private", "{}");
    return server.Login({.method = zlmX509}).success;
  };
  EXPECT_EQ(server.HttpRequest({"private"}).status, 200);
  EXPECT_EQ(LastRequest().Header("Cookie"), "s=1");
}

TEST_F(TServerTest, AWrongKeyPasswordIsReported) {
  TStrings reported;
  server.SetClientCertificate(CertificatePath("client.crt"), CertificatePath("client-encrypted.key"));
  server.events.on_bad_private_key_password = [&](const std::string& path) { reported.push_back(path); };
  EXPECT_EQ(server.HttpRequest({"a"}).status, 400);
  // The callback gets the path of the certificate, not that of the key, and the request ends with
  // status 400 instead of an exception.
  EXPECT_THAT(reported, ElementsAre(CertificatePath("client.crt")));
  server.events.on_private_key_password = [](auto&) { return TSecret(kTestKeyPassword); };
  // A 404 is success here: the key could be opened, so the peer was reached and had no answer for
  // "a".
  EXPECT_EQ(server.HttpRequest({"a"}).status, 404);
}

TEST_F(TServerTest, ASignedLoginAndItsLogout) {
  On("api/v3/login", kLoginAnswer);
  const std::string certificate = folder.Write("me.crt", CertificateData("client.crt"));
  // The key is not passed to Login. It is found beside the certificate, under the same name with
  // the extension .pem.
  folder.Write("me.pem", CertificateData("client.key"));
  const auto provider = [&] {
    // The provider runs in the middle of a login. A second login from there returns false and
    // sends nothing, as the single login line below proves.
    EXPECT_FALSE(server.Login({}));
    return Signer();
  };
  server.SetSessionUser("Bob");
  ASSERT_TRUE(server.Login(
      {.password = TSecret("p"), .client_certificate_path = certificate, .signer_provider = provider}));
  const TZorvSignatureChecker checker(CertificateData("signer.crt"));
  EXPECT_TRUE(checker.CheckDocument(ParseJson(LastRequest().body).Members(),
                                    {.required_names = {"user", "password"}}));
  EXPECT_EQ(server.GetClientPrivateKeyPath(), folder / "me.pem");
  // This is the method the client used; the server's own "ldap" does not alter it.
  EXPECT_EQ(server.LoginState().method, zlmPassword);
  EXPECT_THAT(server.LoginState().roles, ElementsAre("a"));
  EXPECT_TRUE(server.HasRight("x", "view"));

  server.SetSessionUserPassword(TSecret("p"));
  // The session's JSON gives the number of passwords, not their text.
  EXPECT_EQ(server.GetSession()->AsJson(), R"({"SessionUser":"bob","CookieManager":{},"PasswordsCount":1})");
  server.Logout();
  EXPECT_THAT(peer.RequestLines(), ElementsAre("POST /app/api/v3/login", "GET /app/api/v3/logout"));
  EXPECT_EQ(ERROR_OF(server.GetSessionUserPassword()), "No password available yet");
  // Comes after the check of the request lines, because without known rights HasRight may ask the
  // server and add a line.
  EXPECT_FALSE(server.HasRight("x", "view"));
}

TEST_F(TServerTest, AccessRights) {
  On("api/v3/get_current_user_acls",
     R"({"success": true, "result": {"admin": ["lab"], "view": ["a", 1], "none": [],
      "all": ["*"], "no": false, "edit_base_package": ["x-*"]}})");
  // No session user is set yet, so HasRight refuses although the answer grants "view" on "a".
  // HasAnyRight does grant it in the next line.
  EXPECT_FALSE(server.HasRight("a", "view"));
  EXPECT_TRUE(server.HasAnyRight({"b", "a"}, {"no", "view"}));
  EXPECT_FALSE(server.HasAnyRight({}, {"no", "unknown"}));
  // "x-*" is a pattern that respects case: x-1 fits, X-1 does not. An empty package name is enough
  // for "base", but not for "group", which has no entry.
  EXPECT_TRUE(server.CanEditPackageSection("base", "x-1") && server.CanEditPackageSection("base", ""));
  EXPECT_FALSE(server.CanEditPackageSection("base", "X-1") || server.CanEditPackageSection("group", ""));

  server.SetSessionUser("bob");
  // Scopes match exactly, so "A" is not "a", and the number 1 in the list does not match the text
  // "1". "lab" is listed under admin only, and that outweighs "no": false.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"a", "view", true}, {"A", "view", false}, {"1", "view", false}, {"a", "none", false},
      {"z", "all", true},  {"a", "no", false},   {"lab", "no", true},  {"", "unknown", true}};
  for (const auto& [scope, right, granted] : cases)
    EXPECT_EQ(server.HasRight(scope, right), granted) << scope << right;

  std::vector<TJson> changes;
  server.events.on_acls_changed = [&](auto&, const TJson&, const TJson& acls) { changes.push_back(acls); };
  EXPECT_TRUE(server.ReloadUserAcls());
  On("api/v3/get_current_user_acls", R"({"success": true, "result": {}})");
  EXPECT_TRUE(server.ReloadUserAcls());
  // The first reload brought the same rights and raised no event; only the change to an empty set
  // did.
  EXPECT_THAT(changes, ElementsAre("{}"_json));
  EXPECT_TRUE(server.GetUserAclsDV("a b").empty());
  EXPECT_EQ(LastRequest().target, "/app/api/v3/get_user_acls?username=a%20b");
}

TEST_F(TServerTest, Downloads) {
  const auto named = [](std::string_view name) {
    return Answer(200, "new", "Content-Disposition: file; filename=\"" + std::string(name) + "\"\r\n");
  };
  const auto get = [&](const char* action, std::string hash = {}) {
    return server.ServerWget({.action = action, .folder = folder.Path(), .hash = std::move(hash)});
  };
  const std::string path = folder.Write("a.bin", "old");
  TAnswer cut = named("a.bin");
  // Drops the last byte of the body and closes, so that "ne" arrives where "new" was announced.
  cut = {cut.bytes.substr(0, cut.bytes.size() - 1), TAnswer::TThen::Close};
  On("cut", cut);
  On("unsafe", named("../a.bin"));
  On("named", named("a.bin"));
  On("moved", Answer(302, "", "Location: /app/plain\r\n"));
  On("plain", "new");

  // Ten digits fit no known kind of hash. The 32 digits tried further down have a valid length, so
  // that download fails only when the hashes are compared.
  EXPECT_THAT(ERROR_OF(get("named", "0123456789")), StartsWith("Unknown hexa hash 0123456789."));
  EXPECT_EQ(ERROR_OF(get("gone")), "Unable to get target filename and size for URL gone: http status 404.");
  EXPECT_EQ(ERROR_OF(get("unsafe")), "Unsafe target filename in request header for zorvserver.wget");
  EXPECT_THAT(ERROR_OF(get("cut")), HasSubstr("before its end"));
  EXPECT_THAT(ERROR_OF(get("plain", std::string(32, '0'))), HasSubstr("hash failure"));
  // After all these failures the old file is intact and alone in its folder: no partial download
  // stays behind.
  EXPECT_EQ(FileToString(path), "old");
  EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);

  EXPECT_EQ(get("named"), path);
  EXPECT_EQ(FileToString(path), "new");
  // The file is named after the action asked for, not after the redirect's target "plain". The
  // redirect was resolved before the download, so no GET for "moved" appears.
  EXPECT_EQ(get("moved", HexDigest(THashKind::Sha1, "new")), folder / "moved");
  EXPECT_THAT(peer.RequestLines(), testing::Not(testing::Contains("GET /app/moved")));
}

TEST_F(TServerTest, BackgroundRequests) {
  On("a", "answer");
  // Carries the finished event from the request's thread to the test. A promise takes one value
  // only, so dispatch has to be replaced before the request is used again.
  std::promise<std::function<void()>> queue;
  TStrings finished;
  std::string thread_name;
  size_t stack_size = 0;
  TBackgroundRequest request{
      .action = "a",
      .query = {{"n", 1}},
      .on_finished = [&](const std::string& id,
                         const THttpResponse& response) { finished.push_back(id + response.content); },
      .dispatch =
          [&](std::function<void()> event) {
            thread_name = CurrentThreadName();
            stack_size = CurrentThreadStackSize();
            // Comes last: the two variables above are written on the request's thread, and the
            // test may read them only after get() has returned.
            queue.set_value(std::move(event));
          }};
  auto thread = HttpRequestAsync(server, request);
  // While the first request is unfinished, passing its thread along gives the same thread back
  // instead of starting a second request.
  EXPECT_EQ(HttpRequestAsync(server, request, thread), thread);
  const std::function<void()> event = queue.get_future().get();
  // on_finished runs here, on the test's thread, so the list of results needs no lock.
  event();
  EXPECT_GE(thread_name.size(), 15u);
  // The system may cut a thread's name short (Linux keeps 15 characters), hence the comparison by
  // prefix.
  EXPECT_THAT(Format("ServerRequest % a", server.GetBaseURL()), StartsWith(thread_name));
  EXPECT_GE(stack_size, 4u << 20);
  EXPECT_THAT(finished, ElementsAre(thread->RequestId() + "answer"));
  EXPECT_THAT(peer.RequestLines(), ElementsAre("GET /app/a?n=1"));

  std::promise<std::string> failure;
  request.method = "PUT";
  request.on_finished = [&](auto&, const THttpResponse& response) { failure.set_value(response.content); };
  // With no dispatch there is no event to call, so on_finished hands its result over through a
  // promise. The unsupported method arrives as the content of a response.
  request.dispatch = {};
  thread = HttpRequestAsync(server, request, thread);
  EXPECT_EQ(failure.get_future().get(), "Http client error: Unsupported method PUT");
  event();  // its thread has been freed
  EXPECT_EQ(finished.size(), 1u);
}

}  // namespace
}  // namespace zorv

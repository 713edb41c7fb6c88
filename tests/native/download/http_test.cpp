#include "download/http/html_text.h"
#include "download/http/requests.h"
#include "download/http/responses.h"
#include "download/http/server_ca.h"
#include "download/zorv_wget.h"
#include "native/certificates.h"
#include "native/http_server.h"
#include "native/testing.h"

namespace zorv {
namespace {

struct TCookieSession : IZorvSession {
  TZorvCookieManager& GetCookieManager() override { return cookies; }
  void Clear() override {}
  std::string GetUser() override { return ""; }
  void SetUser(std::string_view) override {}
  std::optional<TSecret> GetPassword(std::string_view) override { return {}; }
  void SetPassword(std::string_view, const TSecret&) override {}
  void RemovePassword(std::string_view) override {}
  TZorvCookieManager cookies;
};

TEST(HtmlToText, KeepsWhatPeopleRead) {
  for (const auto& [html, text] : {
           std::pair{"a &amp; b", "a &amp; b"},
           {"<html><body><p>Not found</p><script>if (a<b) x('</p>')</script></body></html>junk",
            "Not found\r\n"},
           {"<p title='>'>a&lt;b&#33;c&Auml;</p>", "a<bcÄ\r\n"},
           {"<b>\n \tx</b>  y<button>no</button> & lost; z<unfinished", "x  y  z"},
           {"<br><BR/><br /><br class=x>", "\r\n\r\n\r\n"},
       }) {
    EXPECT_EQ(HtmlToText(html), text);
  }
}

TEST(Responses, RaiseForErrorStatuses) {
  const auto error_of = [](int status) {
    return ERROR_OF(RaiseForStatus({.url = "http://me:pw@host/", .status = status, .content = "<b>Oh</b>"}));
  };
  EXPECT_EQ(error_of(404), "Client Error Not Found (404): Oh for url: http://me:***@host/");
  EXPECT_THAT(error_of(503), StartsWith("Server Error Service Unavailable"));
  EXPECT_THAT(error_of(666), StartsWith("Client "));
  EXPECT_EQ(error_of(302), "(no error)");
  EXPECT_EQ(HttpResponseJson({.headers = {{"content-type", "application/json"}}, .content = "[1]"}),
            "[1]"_json);
  EXPECT_TRUE(
      HttpResponseJson({.headers = {{"Content-Type", "application/json; x"}}, .content = "[1]"}).IsNull());
}

TEST(Cookies, GoToTheirHostPathAndScheme) {
  TZorvCookieManager jar;
  const auto sent = [&](const char* url) {
    return ReplaceAll(ReplaceAll(jar.GetCookieHeader(url).Lines(), "Cookie: ", ""), "\r\n", ";");
  };
  jar.MergeCookies("https://host/",
                   "Set-Cookie: a=1; Path=/\r\nSET-COOKIE: b=2; secure; Domain=other\n"
                   "Set-Cookie:no=1\r\nSet-Cookie: c=3; path=/api\r\n"
                   "Set-Cookie: old=4; Expires=Thu, 01-Jan-1970 00:00:00 GMT");
  jar.MergeCookies("http://HOST:81/", "Set-Cookie: a=5; Path=/\r\nSet-Cookie: d=6; Secure; Path=/d");
  EXPECT_EQ(sent("https://host/api/v3?x"), "a=5;b=2;c=3;");
  EXPECT_EQ(sent("http://host/d"), "a=5;d=6;");
  EXPECT_EQ(sent("https://other/"), "");
  jar.DeleteForUrl("http://Host");
  jar.DeleteForUrl("http://host/d");
  EXPECT_EQ(
      jar.ToDoc(),
      R"({"c":{"Value":"3","Expires":"","Domain":"host","Path":"/api","Secure":false,"HttpOnly":false}})");
}

TEST(Requests, CarryTheSessionsCookiesAndKeepEachHostsOwn) {
  const TTestServer other([](const TServedRequest&) { return Answer(200, "far", "Set-Cookie: far=1\r\n"); });
  const std::string far = ReplaceAll(other.Url(), "127.0.0.1", "localhost");
  const TTestServer server([&](const TServedRequest& request) {
    return Answer(request.target == "/away" ? 302 : 200, "",
                  "Set-Cookie: near=1\r\nLocation: " + far + "\r\n");
  });
  const THttpSettings settings{.user_agent = "tests", .session = std::make_shared<TCookieSession>()};
  const TScratchFolder folder;
  TZorvWgetTarget target{folder / "file"};
  EXPECT_TRUE(ZorvWget(server.Url("/away"), target, {.http = settings, .extra_headers = "Extra: 1"}));
  EXPECT_EQ(settings.session->GetCookieManager().GetCookieHeader(far).Lines(), "Cookie: far=1\r\n");

  const std::string with_user = ReplaceAll(server.Url(), "//", "//url:user@");
  EXPECT_EQ(HttpGetRequest(with_user, settings, "DELETE").url, with_user);
  HttpPostRequest(with_user,
                  {.content = "{}",
                   .content_type = "application/json",
                   .user = "me",
                   .password = TSecret("pw"),
                   .extra_headers = "Extra: 2\r\n"},
                  settings);
  const std::vector<TServedRequest> requests = server.Requests();
  const auto seen = [&](const char* name) {
    return TStrings{requests[0].Header(name), requests[1].Header(name), requests[2].Header(name)};
  };
  EXPECT_THAT(seen("Cookie"), ElementsAre("", "near=1", "near=1"));
  EXPECT_THAT(seen("Extra"), ElementsAre("1", "", "2"));
  EXPECT_THAT(seen("Referer"), ElementsAre("", "http://127.0.0.1", ""));
  EXPECT_THAT(seen("Authorization"), ElementsAre("", "Basic dXJsOnVzZXI=", "Basic bWU6cHc="));
  EXPECT_THAT(seen("Accept-Encoding"), ElementsAre("", "gzip", "gzip"));
  EXPECT_EQ(requests[2].Header("Content-Type") + requests[2].body, "application/json{}");
  EXPECT_EQ(ERROR_OF(HttpGetRequest(server.Url(), {}, "POST")), "Unsupported method POST");
}

TEST(Requests, ProbeThroughAProxyThatWantsAPassword) {
  const TTestServer proxy([](const TServedRequest& request) {
    if (request.Header("Proxy-Authorization") != "Basic bWU6") return Answer(407);
    return Answer(request.method == "CONNECT" ? 403 : request.target.ends_with("gone") ? 404 : 500);
  });
  const THttpSettings settings{.proxy = proxy.Url(),
                               .server_ca_bundle = "0",
                               .on_proxy_authorization = [](TUri& uri) { uri.user = "me"; }};
  EXPECT_TRUE(ZorvWget_Try("http://far.test/broken", settings));
  EXPECT_EQ(ZorvWget_Try("http://far.test/gone", settings).response.status, 404);
  EXPECT_FALSE(ZorvWget_Try("http://far.test/", {.proxy = proxy.Url()}));
  EXPECT_THAT(ERROR_OF(ZorvWget_Try("https://far.test/", settings)),
              HasSubstr("to far.test:443: 403 Forbidden"));
  EXPECT_EQ(proxy.RequestLines()[0], "HEAD http://far.test/broken");
}

TEST(Requests, ReadFileUrls) {
  const TScratchFolder folder;
  const std::string url =
      "file://localhost/" +
      ReplaceAll(folder.Write("a b.json", "[1]"), " ", "%20").substr(folder.Path()[0] == '/');
  EXPECT_EQ(HttpResponseJson(HttpGetRequest(url)), "[1]"_json);
  EXPECT_TRUE(ZorvWget_Try(url).response.LastModified());
  EXPECT_EQ(HttpGetRequest(url + "%00").status, 404);
  EXPECT_FALSE(ZorvWget_Try(url + "x"));
}

TEST(ServerCa, IsTheTopOfTheIssuersInTheBundle) {
  const TTestServer server({}, {CertificatePath("server.crt"), CertificatePath("server.key")});
  const TScratchFolder folder;
  const std::string bundle =
      folder.Write("bundle", CertificateData("ca.crt") + CertificateData("intermediate.crt"));
  EXPECT_EQ(GetServerCA(server.Url(), "", bundle).value().SubjectCN(), "Test Root CA");
}

}  // namespace
}  // namespace zorv

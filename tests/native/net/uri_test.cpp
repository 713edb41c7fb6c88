#include "net/uri.h"

#include "native/testing.h"
#include "net/url_names.h"

namespace zorv {
namespace {

TEST(Uri, Parses) {
  const TUri uri = TUri::Parse("HTTPS://me:p%40ss@[::1]:8443/a%20b/c?x=@y#top").value();
  EXPECT_THAT((TStrings{uri.scheme, uri.user, uri.password, uri.host, uri.address}),
              ElementsAre("https", "me", "p@ss", "::1", "a%20b/c?x=@y"));
  EXPECT_EQ(uri.port, 8443);
  EXPECT_EQ(TUri::Parse("proxy:3128").value().port, 3128);
  EXPECT_EQ(TUri::Parse("host/?to=https://other").value().host, "host");
  for (const char* bad :
       {"", "file:///x", "http://a:65536", "http://a:+1", "http://[::1", "http://a/\r\nX: y"}) {
    EXPECT_FALSE(TUri::Parse(bad)) << bad;
  }
}

TEST(Uri, ResolvesReferences) {
  const TUri base = TUri::Parse("https://me:pw@Host:8443/a/b?q=/x").value();
  for (const auto& [reference, url] : {std::pair{"c?d=../e", "https://host:8443/a/c?d=../e"},
                                       {"../../c/.", "https://host:8443/c/"},
                                       {"?r", "https://host:8443/a/b?r"},
                                       {"//[::1]/c", "https://[::1]/c"},
                                       {"http://other:80", "http://other/"}}) {
    EXPECT_EQ(base.Resolve(reference).value().Text(), url);
  }
  EXPECT_FALSE(base.Resolve("file:/etc/passwd"));
}

TEST(Uri, MasksPasswords) {
  EXPECT_EQ(MaskUrlPassword("https://me:p@s:s@host:1/a:b@c"), "https://me:***@host:1/a:b@c");
  EXPECT_EQ(MaskUrlPassword("me:p/w@host"), "me:***@host");
  EXPECT_EQ(MaskUrlPassword("http://me@host:1/"), "http://me@host:1/");
}

TEST(Uri, GivesStorageNames) {
  EXPECT_EQ(UrlToCacheDirName("http://repo:8080/zorv?x"), "repo-8080-zorv");
  EXPECT_EQ(UrlToCacheDirName("https://repo/a/../b"), "repo-a___b");
  EXPECT_EQ(ERROR_OF(UrlToCacheDirName("http://")), "invalid URL: http://");
  EXPECT_EQ(ServerUrlToKey("https://srv:8443/a/b?x"), "srv_a_b");
  EXPECT_EQ(ServerUrlToKey("https://srv/"), "srv");
}

}  // namespace
}  // namespace zorv

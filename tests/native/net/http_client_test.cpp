#include "net/http_client.h"

#include <thread>

#include "base/encoding.h"
#include "native/http_server.h"
#include "native/testing.h"

namespace zorv {
namespace {

using namespace std::literals;
using testing::Not;
constexpr auto kClose = TAnswer::TThen::Close;

TUri UriOf(const TTestServer& server) { return TUri::Parse(server.Url()).value(); }
TTestServer::THandler Always(const TAnswer& answer) {
  return [answer](const TServedRequest&) { return answer; };
}

struct TRecordingSink : IHttpSink {
  void Begin(const THttpResponse& head) override { received = std::to_string(head.status) + ":"; }
  void Write(std::string_view bytes) override { received += bytes; }
  std::string received;
};

struct TTextBody : IHttpBody {
  int64_t Size() override { return std::ssize(text); }
  void Rewind() override { position = 0; }
  size_t Read(std::span<char> buffer) override {
    const size_t count = text.copy(buffer.data(), buffer.size(), position);
    return position += count, count;
  }
  std::string text = std::string(300000, 'x') + "end";
  size_t position = 0;
};

TEST(HttpClient, ReadsEachFramingAndRepeatedHeaders) {
  for (const TAnswer& answer :
       std::vector<TAnswer>{Answer(200, "hello", "A: 1\r\na: 2\r\n"),
                            {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nA: 1\r\na: "
                             "2\r\nTransfer-Encoding: chunked\r\n\r\n"
                             "2\r\nhe\r\n3;x=y\r\nllo\r\n0\r\nA: trailer\r\n\r\n"},
                            {"HTTP/1.0 200 OK\r\nA: 1\r\na: 2\r\n\r\nhello", kClose}}) {
    const TTestServer server(Always(answer));
    const THttpResponse response = THttpClientSocket(UriOf(server)).Request({.address = "a b?c"});
    EXPECT_EQ(response.content, "hello");
    EXPECT_THAT(response.headers.Lines(),
                testing::AllOf(HasSubstr("A: 1\r\na: 2\r\n"), Not(HasSubstr("trailer"))));
    EXPECT_THAT(server.RequestLines(), ElementsAre("GET /a%20b?c"));
  }
}

TEST(HttpClient, KeepsItsConnectionAndSurvivesItsLoss) {
  int count = 0;
  const TTestServer server([&](const TServedRequest&) {
    return ++count == 3 ? TAnswer{"", kClose}
                        : TAnswer{"HTTP/1.1 200 OK\r\nContent-Length: 5000000000\r\n\r\n"};
  });
  THttpClientSocket client(UriOf(server));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(client.Request({.method = "HEAD", .keep_alive = 30s}).content_length, 5000000000);
  }
  std::vector<int> connections;
  for (const TServedRequest& request : server.Requests()) connections.push_back(request.connection);
  EXPECT_THAT(connections, ElementsAre(1, 1, 1, 2));
}

TEST(HttpClient, RepeatsAStreamedBodyAfterAuthorization) {
  const TTestServer server([](const TServedRequest& request) {
    return Answer(request.Header("Authorization") == "Basic bWU6cHc=" ? 200 : 401, request.body);
  });
  int calls = 0;
  THttpClientSocket client(UriOf(server), {.on_authorize = [&](THttpClientSocket& self, auto&, auto&) {
                             self.Options().authorization =
                                 BasicAuthorization("me", ++calls == 1 ? "no" : "pw");
                             return true;
                           }});
  TTextBody body;
  EXPECT_EQ(client.Request({.method = "POST", .body = &body}).status, 401);
  const THttpResponse response = client.Request({.method = "POST", .body = &body});
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.content == body.text);
}

TEST(HttpClient, KeepsCredentialsFromOtherServers) {
  const TTestServer other(Always(Answer(401)));
  const TTestServer own([&](const TServedRequest& request) {
    return request.target == "/a/b" ? Answer(307, "", "Location: ../c\r\n")
                                    : Answer(302, "", "Location: " + other.Url("/d") + "\r\n");
  });
  THttpClientSocket client(UriOf(own), {.authorization = BearerAuthorization("secret"),
                                        .on_authorize = [](auto&...) -> bool { throw EError("asked"); }});
  const THttpResponse response = client.Request(
      {.method = "POST", .address = "a/b", .headers = {{"Cookie", "a=secret"}}, .content = "x"});
  client.Request({.location = response.redirections.back().to, .headers = {{"Authorization", "secret"}}});

  EXPECT_THAT(own.RequestLines(), ElementsAre("POST /a/b", "POST /c"));
  EXPECT_EQ(own.Requests()[1].Header("Authorization"), "Bearer secret");
  EXPECT_THAT(other.RequestLines(), ElementsAre("GET /d", "GET /d"));
  for (const TServedRequest& request : other.Requests())
    EXPECT_THAT(request.headers, Not(HasSubstr("secret")));
}

TEST(HttpClient, SendsNothingThatCouldEndALine) {
  const TTestServer server(Always(Answer(200)));
  THttpClientSocket client(UriOf(server));
  for (const std::string& bad : {"a\rb"s, "a\nX: y"s, "a\0b"s}) {
    for (const THttpRequest& request : std::vector<THttpRequest>{
             {.method = bad}, {.address = bad}, {.headers = {{"Cookie", bad}}}, {.headers = {{bad, "x"}}}}) {
      EXPECT_THAT(ERROR_OF(client.Request(request)), StartsWith("Invalid character"));
    }
  }
  EXPECT_THAT(server.Requests(), IsEmpty());
}

TEST(HttpClient, GivesItsSinkOnlyTheFile) {
  const auto fetch = [](const TAnswer& answer, THttpRange range) {
    const TTestServer server(Always(answer));
    TRecordingSink sink;
    const THttpResponse response = THttpClientSocket(UriOf(server)).Request({.range = range, .sink = &sink});
    return sink.received + "/" + std::to_string(response.content.size());
  };
  const TAnswer part = Answer(206, "cd", "Content-Range: bytes 2-3/4\r\n");
  EXPECT_EQ(fetch(part, {.start = 2}), "206:cd/0");
  EXPECT_EQ(fetch(Answer(200, "abcd"), {.start = 2}), "200:abcd/0");
  EXPECT_EQ(fetch(Answer(404, std::string(3 << 20, 'x')), {}), "/1048576");
  EXPECT_THAT(ERROR_OF(fetch(part, {})), HasSubstr("not asked for"));
  EXPECT_THAT(ERROR_OF(fetch(part, {.start = 1})), HasSubstr("not asked for"));
}

TEST(HttpClient, UnpacksGzipOnlyWhereAsked) {
  const std::string packed = FromHex("1f8b0800000000000003cb48cdc9c9070086a6103605000000").value();
  const TTestServer server([&](const TServedRequest& request) {
    return Answer(200, packed.substr(0, request.target == "/cut" ? 20 : packed.size()),
                  "Content-Encoding: gzip\r\n");
  });
  EXPECT_EQ(THttpClientSocket(UriOf(server)).Request({}).content, packed);
  THttpClientSocket client(UriOf(server), {.accept_gzip = true});
  EXPECT_EQ(client.Request({}).content, "hello");
  EXPECT_EQ(ERROR_OF(client.Request({.address = "cut"})), "The compressed answer is damaged");
  EXPECT_EQ(server.Requests()[0].Header("Accept-Encoding") + server.Requests()[1].Header("Accept-Encoding"),
            "gzip");
}

TEST(HttpClient, GivesUpOnSilenceOrWhenAborted) {
  const TTestServer server(Always({"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhalf"}));
  THttpClientSocket client(UriOf(server), {.timeout = 100ms});
  EXPECT_THROW(client.Request({}), ESocketTimeout);
  EXPECT_FALSE(client.IsConnected());

  client.Options().timeout = 1h;
  const std::jthread aborter([&] {
    while (server.Requests().size() < 2) std::this_thread::sleep_for(1ms);
    client.Abort();
  });
  EXPECT_THAT(ERROR_OF(client.Request({})), testing::EndsWith(": aborted"));
}

TEST(HttpDate, ReadsItsForms) {
  const TDateTime time = TDateTime::FromUnixSeconds(784111777);
  for (const char* text :
       {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"}) {
    EXPECT_EQ(ParseHttpDate(text), time) << text;
  }
  for (const char* text : {"", "0", "Sun, 31 Nov 1994 08:49:37 GMT"})
    EXPECT_FALSE(ParseHttpDate(text)) << text;
  EXPECT_EQ(HttpDateText(time), "Sun, 06 Nov 1994 08:49:37 GMT");
}

}  // namespace
}  // namespace zorv

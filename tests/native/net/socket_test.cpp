#include "net/socket.h"

#include "native/certificates.h"
#include "native/http_server.h"
#include "native/testing.h"
#include "net/http_client.h"

namespace zorv {
namespace {

TServerIdentity Identity() { return {CertificatePath("server-chain.crt"), CertificatePath("server.key")}; }

TEST(Socket, ChecksTheServerAgainstAListOfNames) {
  const TTestServer server(
      [](const TServedRequest&) {
        return TAnswer{"pong", TAnswer::TThen::Close};
      },
      Identity());
  TNetTlsContext tls{.with_peer_info = true, .ca_certificates_file = CertificatePath("ca.crt")};
  TSocket socket;
  const auto connect = [&](const char* names) {
    tls.host_names_csv = names;
    socket.Connect("127.0.0.1", server.Port());
    socket.StartTls(tls, "dc.example.test");
  };
  for (const char* names : {"", "other, 127.0.0.2"}) {
    EXPECT_THROW(connect(names), ETlsError);
    EXPECT_THAT(tls.last_error, HasSubstr("hostname mismatch"));
    EXPECT_FALSE(socket.IsOpen() || tls.enabled);
  }
  for (const char* names : {"10.0.0.1, LOCALHOST", "other,127.0.0.1"}) connect(names);
  EXPECT_THAT(tls.peer_subject, HasSubstr("CN=localhost"));
  EXPECT_THAT(tls.peer_info, HasSubstr("DNS:localhost"));
  EXPECT_EQ(socket.PeerChain().size(), 2U);

  socket.Write("GET / ping\r\n\r\n");
  EXPECT_EQ(socket.ReadExactly(4), "pong");
  EXPECT_THROW(socket.ReadExactly(1), ESocketClosed);
  EXPECT_FALSE(socket.IsAlive());
  EXPECT_THROW(for (;;) socket.Write("more"), ESocketClosed);
}

TEST(Socket, TellsAnEndThatTlsDoesNotVouchFor) {
  struct : IHttpSink {
    void Begin(const THttpResponse&) override {}
    void Write(std::string_view) override {}
  } sink;
  const TTestServer server(
      [](const TServedRequest&) {
        return TAnswer{"HTTP/1.0 200 OK\r\n\r\nhalf", TAnswer::TThen::Close};
      },
      Identity());
  THttpClientSocket client(TUri::Parse(server.Url()).value(), {.tls = {.ignore_certificate_errors = true}});
  EXPECT_THAT(ERROR_OF(client.Request({.sink = &sink})), HasSubstr("TLS was not closed"));
}

TEST(Socket, AsksForAKeysPasswordOnlyWhenItNeedsOne) {
  const TTestServer server([](const TServedRequest& request) { return Answer(200, request.body); },
                           Identity());
  TStrings events;
  THttpClientSocket client(TUri::Parse(server.Url()).value(),
                           {.tls = {.ignore_certificate_errors = true,
                                    .certificate_file = CertificatePath("client.crt"),
                                    .private_key_file = CertificatePath("client.key"),
                                    .on_private_password =
                                        [&](const TNetTlsContext&) {
                                          events.emplace_back("asked");
                                          return TSecret(events.size() == 1 ? "wrong" : kTestKeyPassword);
                                        }},
                            .on_bad_key_password = [&](const std::string& path) { events.push_back(path); }});
  client.Open();
  client.Options().tls.private_key_file = CertificatePath("client-encrypted.key");
  EXPECT_THROW(client.Open(), EBadKeyPassword);
  const std::string content(1 << 20, 'x');
  EXPECT_TRUE(client.Request({.method = "PUT", .content = content}).content == content);
  EXPECT_THAT(events, ElementsAre("asked", CertificatePath("client.crt"), "asked"));
}

}  // namespace
}  // namespace zorv

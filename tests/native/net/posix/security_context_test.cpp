#include "net/security_context.h"

#include "native/posix/linux_server.h"
#include "native/testing.h"
#include "platform/files.h"
#include "platform/host.h"

namespace zorv {
namespace {

class SecurityContext : public testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [name, value] : kdc["env"].Members()) SetEnvironment(name, value.AsText());
  }

  // Runs the whole exchange, and gives the name that the server has learnt.
  std::string Authenticate(const TSecurityOptions& options) const {
    TSecurityContext client(options);
    const std::string token = client.Step();
    EXPECT_FALSE(client.IsMutuallyAuthenticated());
    const TAuthenticatedClient accepted = AcceptNegotiateToken(token, kdc["keytab"].AsText()).value();
    EXPECT_EQ(client.Step(accepted.token), "");
    EXPECT_TRUE(client.IsMutuallyAuthenticated());
    EXPECT_EQ(client.UserName(), accepted.user);
    return accepted.user;
  }

  const TLinuxServer kdc{"kerberos", "kdc"};
  const TSecret password{"Alice's secret 1"};
};

TEST_F(SecurityContext, LogsInWithAPasswordAndLeavesNoTicket) {
  for (const auto mechanism : {TSecurityMechanism::Negotiate, TSecurityMechanism::Kerberos}) {
    for (const char* user : {"alice", "alice@example.test", "EXAMPLE\\alice"}) {
      EXPECT_EQ(Authenticate({mechanism, "HTTP/localhost", user, password}), "EXAMPLE.TEST\\alice");
    }
  }
  EXPECT_EQ(SessionPrincipal(), "");
}

TEST_F(SecurityContext, UsesTheSessionWithoutWritingItsCache) {
  const TSecurityOptions options{.service_principal = "HTTP/localhost@example.test"};
  EXPECT_THAT(ERROR_OF(Authenticate(options)), StartsWith("Unable to acquire Kerberos credentials"));
  ASSERT_EQ(system("echo \"Alice's secret 1\" | /usr/bin/kinit alice >/dev/null"), 0);
  const std::string before = FileToString(kdc["cache"].AsText());
  EXPECT_EQ(SessionPrincipal(), "alice@EXAMPLE.TEST");
  EXPECT_EQ(Authenticate(options), "EXAMPLE.TEST\\alice");
  EXPECT_EQ(FileToString(kdc["cache"].AsText()), before);
}

TEST_F(SecurityContext, RefusesWhatIsWrong) {
  TSecurityOptions options{.service_principal = "HTTP/localhost", .user = "alice", .password = TSecret("x")};
  EXPECT_THAT(ERROR_OF(Authenticate(options)), HasSubstr("Preauthentication failed"));
  options.password = password;
  std::string token = TSecurityContext(options).Step();
  token[token.size() - 5] ^= 1;
  EXPECT_THROW(AcceptNegotiateToken(token, kdc["keytab"].AsText()), ESecurityError);
  EXPECT_THROW(AcceptNegotiateToken("rubbish", kdc["keytab"].AsText()), ESecurityError);
  options.service_principal = "HTTP/elsewhere";
  EXPECT_THAT(ERROR_OF(Authenticate(options)), HasSubstr("not found in Kerberos database"));
}

}  // namespace
}  // namespace zorv

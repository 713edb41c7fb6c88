// The operations and settings that Python does not reach, against OpenLDAP.
#include "directory/ldap/client.h"

#include <thread>

#include "native/certificates.h"
#include "native/posix/linux_server.h"
#include "native/testing.h"
#include "platform/host.h"

namespace zorv {
namespace {

const std::string kBase = "dc=example,dc=test";

class LdapClient : public testing::Test {
 protected:
  void SetUp() override {
    client.settings.SetTargetUri("ldaps://localhost:" + server["tls_port"].AsText());
    client.settings.user_name = "cn=admin," + kBase;
    client.settings.password = TSecret("Pässword-1");
    client.settings.auto_bind = lcbPlain;
    client.tls_context.ca_certificates_file = CertificatePath("ca.crt");
    ASSERT_TRUE(client.Connect({lccNoDiscovery}) && client.Bound()) << client.ResultString();
  }

  void Add(const std::string& dn, std::initializer_list<std::pair<const char*, std::string>> values) {
    TLdapAttributeList attributes;
    for (const auto& [name, value] : values) attributes.Add(name).Add(value);
    ASSERT_TRUE(client.Add(dn, attributes)) << client.ResultString();
  }

  const TLinuxServer server{"directories", "slapd"};
  TLdapClient client;
};

TEST_F(LdapClient, DeletesATreeButNotWhatItsAliasesName) {
  const std::string top = "ou=top," + kBase, alice = "cn=alice," + kBase;
  Add(top, {{"objectClass", "organizationalUnit"}});
  Add("ou=below," + top, {{"objectClass", "organizationalUnit"}});
  Add("cn=link,ou=below," + top,
      {{"objectClass", "alias"}, {"objectClass", "extensibleObject"}, {"aliasedObjectName", alice}});
  EXPECT_TRUE(client.Delete(top, true)) << client.ResultString();
  EXPECT_FALSE(client.SearchObject({top}));
  EXPECT_EQ(client.ResultError(), leNoSuchObject);
  EXPECT_TRUE(client.SearchObject({alice}));
}

TEST_F(LdapClient, ReportsPagesAndProbesAnIdleConnection) {
  std::vector<int64_t> counts;
  client.on_search_page = [&] { counts.push_back(client.SearchPageCount()); };
  EXPECT_TRUE(client.SearchAllDocRaw({kBase, "(cn=user*)"}, {.max_count = 150, .per_page = 10}));
  EXPECT_THAT(counts, ElementsAre(0, 100, 200));
  EXPECT_EQ(ERROR_OF(client.SearchEnd()), "Unexpected TLdapClient.SearchEnd with no SearchBegin");

  const int32_t before = client.Seq();
  client.settings.ping_idle_seconds = 1;
  std::this_thread::sleep_for(std::chrono::milliseconds(1001));
  EXPECT_TRUE(client.Connected("test"));
  EXPECT_EQ(client.Seq(), before + 1);
}

TEST_F(LdapClient, GetsAGeneratedPasswordAndCanSealOverTls) {
  client.settings.user_name = "cn=alice," + kBase;
  client.settings.password = client.ExtModifyUserPassword(client.settings.user_name, {}, {});
  EXPECT_TRUE(client.Reconnect("test")) << client.ResultString();

  for (const auto& [name, value] : server["kerberos_env"].Members()) SetEnvironment(name, value.AsText());
  client.settings.user_name = "alice";
  client.settings.password = TSecret("Alice's secret 1");
  client.settings.kerberos_spn = "ldap/localhost";
  client.settings.kerberos_sign_seal = lksForced;
  client.settings.auto_bind = lcbKerberos;
  ASSERT_TRUE(client.Close() && client.Connect()) << client.ResultString();
  EXPECT_EQ(client.Extended("1.3.6.1.4.1.4203.1.11.3", "").value().value.Reveal(), "dn:cn=alice," + kBase);
}

}  // namespace
}  // namespace zorv

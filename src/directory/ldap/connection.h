#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/enum_set.h"
#include "common/log.h"
#include "directory/ldap/channel.h"
#include "directory/ldap/discovery.h"
#include "directory/ldap/errors.h"
#include "directory/ldap/messages.h"
#include "directory/ldap/sasl_digest.h"
#include "directory/ldap/settings.h"

namespace zorv {

ZORV_NAMED_ENUM(TLdapClientConnect, lccNoDiscovery, lccCldap, lccClosest, lccTlsFirst)
using TLdapConnectModes = TEnumSet<TLdapClientConnect>;

ZORV_NAMED_ENUM(TLdapClientTransmission, lctNone, lctPlain, lctEncrypted)

// What TLdapClient's operations stand on: finding a server, binding, exchanging messages, reconnecting.
// A refusal answers false and shows in ResultCode and ResultString; a broken connection or misuse raises.
// It serves one thread at a time.
class TLdapConnection {
 public:
  TLdapConnection(const TLdapConnection&) = delete;
  TLdapConnection& operator=(const TLdapConnection&) = delete;

  // `delay` bounds each wait of the discovery.
  bool Connect(TLdapConnectModes modes = {lccCldap, lccTlsFirst},
               std::chrono::milliseconds delay = std::chrono::milliseconds(500));
  // Sends nothing.
  bool IsOpen() const { return channel_ && channel_->Socket().IsAlive(); }
  // Probes a connection that has been idle, and restores one that was bound. The context is for the log.
  bool Connected(std::string_view context);
  // Opens the connection anew and repeats the last bind.
  bool Reconnect(std::string_view context);
  TLdapClientTransmission Transmission() const;

  // These connect if need be, and answer false on a client that is bound already.
  bool Bind();
  bool BindSaslDigest(TDigestAlgo algo = daMD5_Sess);
  // With the session's logon, unless the settings hold a password.
  bool BindSaslKerberos(const std::string& auth_identify = {});

  bool Bound() const { return bound_; }
  TLdapClientBound BoundAs() const { return bound_as_.method; }
  const std::string& BoundUser() const { return bound_user_; }
  int32_t Seq() const { return seq_; }

  // Of the last operation; the code is -1 after a failure on this side.
  int ResultCode() const { return result_.code; }
  TLdapError ResultError() const { return LdapErrorOf(result_.code); }
  const std::string& ResultString() const { return result_.text; }
  const std::string& ResponseDN() const { return result_.matched_dn; }
  const TStrings& Referals() const { return referals_; }

  TLdapClientSettings settings;
  TNetTlsContext tls_context;
  int32_t version = 3;
  // When set, it is called in place of the automatic reconnection.
  std::function<void()> on_disconnect;

 protected:
  // The name stands in messages.
  explicit TLdapConnection(const char* class_name) : class_name_(class_name) {}
  ~TLdapConnection() { Disconnect(); }

  // Sends an operation, which controls may follow, and reconnects if the server has hung up.
  void SendPacket(std::string_view request);
  // Records the message's LDAPResult and leaves what follows it. A malformed message is a failure that closes
  // the socket, and has no operation.
  TLdapMessage ReceiveResponse();
  // Gives what follows the response's LDAPResult, until the next exchange.
  TBerReader SendAndReceive(const TSecret& request);

  // Each records a failure on this side and answers false. Abandon also closes the socket, from which nothing
  // sound can come any more.
  bool Fail(std::string message);
  bool Abandon(std::string message);
  bool AbandonMalformed(const EMalformedBer& error);

  bool Succeeded() const { return result_.code == leSuccess; }
  // Logs "<operation>=<success> <code> <text>" at the level for the outcome.
  bool LogOutcome(std::string_view operation, bool success, TLogEventLevel if_success = sllDebug,
                  TLogEventLevel if_failure = sllError) const;
  void CloseSocket();
  // Says goodbye, and forgets the connection. False when that could not be sent.
  bool Disconnect();

  const char* const class_name_;
  std::unique_ptr<TLdapChannel> channel_;  // stays when the connection is lost, so that it can be restored
  TStrings referals_;

 private:
  struct TResult {
    int code = -1;
    std::string text;
    std::string matched_dn;
  };

  struct TBindMethod {
    TLdapClientBound method = lcbNone;
    TDigestAlgo digest_algo = daMD5_Sess;
    std::string auth_identify;
  };

  // connection.cpp
  std::vector<TServerName> Discover(TLdapConnectModes modes, std::chrono::milliseconds delay);
  bool TryServer(TServerName server, bool tls_first);
  bool Open(const TServerName& server, bool tls);
  void Reset();
  bool AnswersKeepAlive();
  void Send(std::string_view request);
  std::string_view Receive();
  void ReadResult(TBerReader& fields);
  TBerReader ReceiveAnswer(uint8_t request_tag);

  // binds.cpp
  bool ConnectAndBind(const TBindMethod& how);
  bool DoBind(TBindMethod how);
  bool BindPlain();
  bool BindDigest(TDigestAlgo algo);
  bool BindKerberos(const std::string& auth_identify);
  bool AuthenticateWithKerberos(const std::string& auth_identify, bool always_seal);
  bool AgreeOnLayer(std::unique_ptr<TSecurityContext> context, std::string_view offer_token,
                    const std::string& auth_identify, bool always_seal);
  TBerReader SendBind(std::string_view name, const TSecret& authentication);
  // Gives the server's token.
  std::string SendSasl(std::string_view mechanism, std::string_view token = {});

  TServerName server_;
  int32_t seq_ = 0;
  TResult result_;
  std::chrono::steady_clock::time_point last_activity_;
  bool bound_ = false;
  TBindMethod bound_as_;
  std::string bound_user_;
};

}  // namespace zorv

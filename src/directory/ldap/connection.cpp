/*
 * Brings up a connection to a directory server, keeps it up, and carries numbered requests and
 * their answers over it. Connect chooses the servers to try, TryServer opens and binds one, and
 * the address that worked goes into the settings, from which Reconnect repeats it. Send clears the
 * last outcome, and ReadResult or Fail records the new one in result_. The channel object outlives
 * a lost socket, so that a session can be restored with the remembered bind method.
 */
#include "directory/ldap/connection.h"

#include "base/json_text.h"
#include "base/owners.h"

namespace zorv {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::string_view kWhoAmI = "1.3.6.1.4.1.4203.1.11.3";
constexpr std::string_view kGlobalCatalogTlsPort = "3269";

std::string ConnectFailure(const EError& error) {
  const char* kind = dynamic_cast<const ETlsError*>(&error)        ? "ETlsError"
                     : dynamic_cast<const ESocketError*>(&error)   ? "ESocketError"
                     : dynamic_cast<const ESecurityError*>(&error) ? "ESecurityError"
                     : dynamic_cast<const ELdap*>(&error)          ? "ELdap"
                                                                   : "EError";
  return Format("Connect %: %", kind, error.what());
}

const char* SocketResultName(const ESocketError& error) {
  if (dynamic_cast<const ESocketTimeout*>(&error)) return "nrTimeout";
  if (dynamic_cast<const ESocketClosed*>(&error)) return "nrClosed";
  return dynamic_cast<const EFrameTooLarge*>(&error) ? "nrTooManyConnections" : "nrFatalError";
}

}  // namespace

bool TLdapConnection::Connect(TLdapConnectModes modes, milliseconds delay) {
  if (IsOpen()) return true;
  // The socket of a bound session is gone, so the same server and bind are tried again without a
  // discovery. Open clears bound_, so after a failure the next Connect goes on to the server list
  // below.
  if (channel_ && bound_) return Reconnect("Connect");
  const TLogScope scope(DefaultLog(), "Connect");
  result_ = {};
  const bool given = !settings.target_host.empty();
  if (!given && modes.Has(lccNoDiscovery)) return Fail("Connect: no TargetHost supplied");
  if (given && TextInList(settings.target_port, {kLdapsPort, kGlobalCatalogTlsPort})) settings.tls = true;

  const auto servers =
      given ? std::vector<TServerName>{{settings.target_host, settings.target_port}} : Discover(modes, delay);
  if (servers.empty()) return Fail("Connect: no LDAP server found on this network");
  for (const TServerName& server : servers) {
    if (TryServer(server, !given && modes.Has(lccTlsFirst))) return true;
    // A server that refused the bind may still have a live socket; if kept, it would make the next
    // Connect answer true at once.
    channel_.reset();
  }
  return result_.text.empty() ? Fail("Connect: failed") : false;
}

std::vector<TServerName> TLdapConnection::Discover(TLdapConnectModes modes, milliseconds delay) {
  TDomainServers found = DnsLdapControllers(settings.kerberos_dn);
  settings.kerberos_dn = found.domain;
  if (modes.Has(lccCldap)) {
    // A controller that answers here ends the discovery and also supplies the Kerberos service
    // name. Otherwise the servers from DNS are used.
    const auto controller = CldapGetBestLdapController(found, {.timeout = delay, .must_answer = true});
    if (controller.info) {
      settings.kerberos_spn = controller.Spn();
      DefaultLog().Log(sllTrace, "Connect(lccCldap): default to %",
                       JsonToText(CldapDomainInfoToDoc(*controller.info)));
      return {TServerName::Parse(controller.server)};
    }
  }
  if (modes.Has(lccClosest) && delay.count() > 0) found.servers = CldapSortHosts(found.servers, delay, 0);
  DefaultLog().Log(sllTrace, "Connect: cldap %", StrJoin(found.servers, ","));
  std::vector<TServerName> servers;
  for (const std::string& server : found.servers) servers.push_back(TServerName::Parse(server));
  return servers;
}

bool TLdapConnection::TryServer(TServerName server, bool tls_first) try {
  // When the attempt on the TLS port fails, control falls to the else branch, which opens the port
  // as it was given.
  if (tls_first && server.port == kLdapPort && !settings.tls && Open({server.host, kLdapsPort}, true)) {
    server.port = kLdapsPort;
  } else if (!Open(server, settings.tls)) {
    return false;
  }
  // Drops the failure that a first attempt on the TLS port may have left.
  result_ = {};
  if (settings.auto_bind != lcbNone &&
      !DoBind({settings.auto_bind, bound_as_.digest_algo, bound_as_.auth_identify})) {
    return false;
  }
  // Written only after success, so a server that failed leaves no trace here. A server found on
  // kLdapPort but opened with TLS is stored with kLdapsPort and tls set, and Reconnect goes
  // straight there.
  settings.target_host = server.host;
  settings.target_port = server.port;
  settings.tls = channel_->Socket().IsTls();
  DefaultLog().Log(sllTrace, "Connected to %", settings.TargetUri());
  return true;
} catch (const EError& error) {
  return Fail(ConnectFailure(error));
}

bool TLdapConnection::Open(const TServerName& server, bool tls) try {
  Reset();
  channel_ = std::make_unique<TLdapChannel>();
  server_ = server;
  tls_context.enabled = false;
  const std::optional<uint16_t> port = ParseInteger<uint16_t>(server.port);
  // Caught by this function's own handler, so a bad port is an ordinary failure and Connect goes
  // on to the next server.
  if (!port) throw ESocketError(Format("Invalid port %", server.port));
  TSocket& socket = channel_->Socket();
  socket.SetTimeout(milliseconds(settings.timeout));
  socket.Connect(server.host, *port);
  if (tls) socket.StartTls(tls_context, server.host);
  last_activity_ = steady_clock::now();
  return true;
} catch (const EError& error) {
  return Fail(ConnectFailure(error));
}

// Leaves bound_as_ alone, because Reconnect still needs it after Open has come through here.
void TLdapConnection::Reset() {
  DefaultLog().Log(sllTrace, "Reset");
  seq_ = 0;
  bound_ = false;
  bound_user_.clear();
}

bool TLdapConnection::Connected(std::string_view context) {
  const std::chrono::seconds limit(settings.ping_idle_seconds);
  // With a limit of 60, a connection last heard from 61 seconds ago is probed, and one at exactly
  // 60 is not; 0 turns probing off. Only opening and receiving count as activity, not sending.
  const bool idle = limit.count() > 0 && steady_clock::now() > last_activity_ + limit;
  if (IsOpen() && (!idle || AnswersKeepAlive())) return true;
  if (channel_ && bound_as_.method != lcbNone) return Reconnect(context);
  return Fail(Format("%: not connected", context));
}

bool TLdapConnection::AnswersKeepAlive() try {
  // Uses Send, not SendPacket, so that a dead connection is not restored in the middle of the
  // probe; Connected does that. Any answer will do, and its content is not read.
  Send(Ber(kExtendedRequest, {Ber(BerPrimitive(0), {kWhoAmI})}));
  return !Receive().empty();
} catch (const EError&) {
  return false;
}

bool TLdapConnection::Reconnect(std::string_view context) {
  if (!channel_ || bound_as_.method == lcbNone) return false;
  DefaultLog().Log(sllDebug, "Reconnect from %", context);
  DefaultLog().Log(sllTrace, "Reconnect: OpenBind(%)", settings.TargetUri());
  // Left open without its bind, the connection would go on as an anonymous one.
  TScopeExit close([&] { CloseSocket(); });
  if (!Open({settings.target_host, settings.target_port}, settings.tls) || !DoBind(bound_as_)) return false;
  close.Dismiss();
  return true;
}

TLdapClientTransmission TLdapConnection::Transmission() const {
  if (!IsOpen()) return lctNone;
  return channel_->Socket().IsTls() || channel_->IsSealed() ? lctEncrypted : lctPlain;
}

void TLdapConnection::CloseSocket() {
  if (channel_) channel_->Socket().Close();
}

bool TLdapConnection::Disconnect() {
  DefaultLog().Log(sllTrace, "Close");
  // Runs whether or not the goodbye could be sent. Without a channel Reconnect refuses, so a
  // client closed on purpose is not reopened by Connected. The handler below lets no exception
  // out, since the destructor calls this too.
  const TScopeExit forget([&] {
    channel_.reset();
    Reset();
  });
  try {
    if (IsOpen()) Send(Ber(kUnbindRequest, {}));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TLdapConnection::Send(std::string_view request) {
  if (!channel_) throw ELdap(Format("%.SendPacket: not connected", class_name_));
  referals_.clear();
  result_ = {};
  // Runs from 1 to INT32_MAX and then back to 1: 2147483647 % INT32_MAX is 0, plus 1. It neither
  // overflows nor gives 0, which LDAP keeps for messages that answer no request.
  seq_ = seq_ % INT32_MAX + 1;
  try {
    channel_->Send(TSecret(BerSequence({BerInteger(seq_), request})).Reveal());
  } catch (const ESocketError& error) {
    const std::string message = Sprintf("SendPacket(%s) failed: %s", server_.host, SocketResultName(error));
    // The type must survive the rewording, as SendPacket reconnects for this one only.
    if (dynamic_cast<const ESocketClosed*>(&error)) throw ESocketClosed(message);
    throw ESocketError(message);
  }
}

void TLdapConnection::SendPacket(std::string_view request) {
  try {
    Send(request);
  } catch (const ESocketClosed&) {
    if (on_disconnect) {
      on_disconnect();
    } else if (settings.auto_reconnect && !Reconnect("SendPacket")) {
      throw ELdap(Format("%.SendPacket: AutoReconnect failed as %", class_name_, result_.text));
    }
    // Reached with a closed socket when reconnection is off or on_disconnect did not restore it;
    // the first error then goes to the caller. Otherwise the request is sent once more, under a
    // new number, and a second failure is not caught.
    if (!IsOpen()) throw;
    Send(request);
  }
}

std::string_view TLdapConnection::Receive() try {
  const std::string_view message = channel_->Receive();
  last_activity_ = steady_clock::now();
  return message;
} catch (const ESocketError& error) {
  // A connection lost while waiting becomes an ELdap, which SendPacket does not handle, so a
  // request that the server may already have carried out is not sent twice.
  throw ELdap(Format("%.ReceivePacket: error #% % from %:%", class_name_, error.system_code,
                     SocketResultName(error), server_.host, server_.port));
}

TLdapMessage TLdapConnection::ReceiveResponse() try {
  TLdapMessage message = TLdapMessage::Parse(Receive());
  if (message.id != seq_) {
    // If request 7 gets an answer numbered 6, later answers could no longer be matched to their
    // requests, so the socket is closed.
    Abandon(Format("Unexpected SEQ=% expected=%", message.id, seq_));
    return {};
  }
  if (message.HasResult()) ReadResult(message.content);
  return message;
} catch (const EMalformedBer& error) {
  AbandonMalformed(error);
  return {};
}

void TLdapConnection::ReadResult(TBerReader& fields) {
  const int code = result_.code = fields.ReadInteger(kBerEnumerated);
  result_.matched_dn = fields.Read();
  result_.text = fields.Read();
  if (code != leSuccess && code != leCompareFalse && code != leCompareTrue && code != leSaslBindInProgress) {
    result_.text = DescribeLdapFailure(code, UpToZero(result_.text));
    DefaultLog().Log(sllTrace, "DecodeResponse: %", result_.text);
  }
  // The referral field is read in the initialiser whatever the code is, to leave the reader behind
  // it; its addresses are kept only for leReferral.
  for (TBerReader uris(fields.ReadOptional(BerConstructed(3)).value_or(""));
       code == leReferral && !uris.AtEnd();) {
    referals_.emplace_back(uris.Read());
  }
}

TBerReader TLdapConnection::ReceiveAnswer(uint8_t request_tag) {
  // For a delete request, tag 0x4A, the sum below is 0x6A + 1 = 0x6B, the tag of the delete
  // response.
  const TLdapMessage message = ReceiveResponse();
  // A response's tag is the next after its request's, and always constructed.
  if (message.operation == (request_tag | 0x20) + 1) return message.content;
  // Operation 0 means that ReceiveResponse has already recorded a failure, which another Abandon
  // would overwrite.
  if (message.operation != 0)
    Abandon(Sprintf("Malformed response: unexpected operation %02X", message.operation));
  return {};
}

TBerReader TLdapConnection::SendAndReceive(const TSecret& request) {
  SendPacket(request.Reveal());
  return ReceiveAnswer(TBerReader(request.Reveal()).PeekTag());
}

bool TLdapConnection::Fail(std::string message) {
  DefaultLog().Log(sllTrace, "%", message);
  // Replaces the whole result, so the code returns to -1 and the matched DN is emptied.
  result_ = {.text = std::move(message)};
  return false;
}

bool TLdapConnection::Abandon(std::string message) {
  CloseSocket();
  return Fail(std::move(message));
}

bool TLdapConnection::AbandonMalformed(const EMalformedBer& error) {
  return Abandon(Format("Malformed response: %", error.what()));
}

bool TLdapConnection::LogOutcome(std::string_view operation, bool success, TLogEventLevel if_success,
                                 TLogEventLevel if_failure) const {
  DefaultLog().Log(success ? if_success : if_failure, "%=% % %", operation, success ? "true" : "false",
                   result_.code, result_.text);
  return success;
}

}  // namespace zorv

/*
 * Authenticates a connection with a plain, digest or Kerberos bind. ConnectAndBind opens the
 * connection, and DoBind runs the chosen exchange and records method and user once it has
 * succeeded. The messages go out through SendBind, and the code that the answer leaves in result_
 * decides whether an exchange goes on. A Kerberos bind ends by agreeing on a layer, after which
 * the channel may seal what it carries.
 */
#include "base/encoding.h"
#include "crypto/random.h"
#include "directory/ldap/connection.h"

namespace zorv {
namespace {

constexpr std::string_view kGssapi = "GSSAPI";
constexpr char kAbortedHandshake[] = "Kerberos: aborted SASL handshake";
// Caps the size that the reply to the server announces; a smaller figure from the server wins.
constexpr uint32_t kLargestFrame = 65536;

// These are bits, since an offer can hold several layers: 6 means integrity and confidentiality.
ZORV_NAMED_ENUM(TKerbSecLayer, kslNone = 1, kslIntegrity = 2, kslConfidentiality = 4)

std::string LayerNames(uint32_t layers) {
  TStrings names;
  for (const TEnumerator& layer : EnumeratorsOf<TKerbSecLayer>()) {
    if (layers & layer.value) names.emplace_back(layer.name);
  }
  return StrJoin(names, ",");
}

// The serverSaslCreds, which some servers nest as a client does its credentials.
std::string_view ServerToken(TBerReader fields) {
  // The plain form is tried first, with the token directly in [7]. Otherwise a constructed [7] is
  // opened and the token looked for in the [3] inside it.
  if (const auto token = fields.ReadOptional(BerPrimitive(7))) return *token;
  TBerReader outer(fields.ReadOptional(BerConstructed(7)).value_or(""));
  if (!outer.NextIs(BerConstructed(3))) return {};
  TBerReader credentials = outer.Enter(BerConstructed(3));
  // The first string is the mechanism's name and is stepped over; with nothing after it the token
  // is empty.
  return credentials.ReadOptional(kBerOctetString) && !credentials.AtEnd() ? credentials.ReadAny() : "";
}

}  // namespace

bool TLdapConnection::Bind() { return ConnectAndBind({lcbPlain}); }

bool TLdapConnection::BindSaslDigest(TDigestAlgo algo) { return ConnectAndBind({lcbDigest, algo}); }

bool TLdapConnection::BindSaslKerberos(const std::string& auth_identify) {
  return ConnectAndBind({.method = lcbKerberos, .auth_identify = auth_identify});
}

// A connection that is already bound gives false, even for the same method. If Connect itself has
// bound, the result is true only when that used the method asked for.
bool TLdapConnection::ConnectAndBind(const TBindMethod& how) {
  if (bound_ || !Connect()) return false;
  return bound_ ? bound_as_.method == how.method : DoBind(how);  // connecting may have bound
}

bool TLdapConnection::DoBind(TBindMethod how) try {
  // Comes before any message, and guarantees that the value() in BindDigest has a mechanism to
  // return.
  if (how.method == lcbDigest && !TDigestMechanism::Of(how.digest_algo)) {
    throw ELdap(
        Format("Unsupported %.BindSaslDigest(%) algorithm", class_name_, EnumeratorOf(how.digest_algo).name));
  }
  // Without a password there is nothing to digest. With no user name either this becomes an
  // anonymous bind; with one, BindPlain refuses it. bound_as_ then records lcbPlain.
  if (how.method == lcbDigest && settings.password.Empty()) how.method = lcbPlain;
  switch (how.method) {
    case lcbPlain: bound_ = BindPlain(); break;
    case lcbDigest: bound_ = BindDigest(how.digest_algo); break;
    case lcbKerberos: bound_ = BindKerberos(how.auth_identify); break;
    case lcbNone: return false;
  }
  if (!bound_) return false;
  // For Kerberos, AgreeOnLayer has already taken the name from the security context.
  if (how.method != lcbKerberos) bound_user_ = settings.user_name;
  bound_as_ = std::move(how);
  return true;
} catch (const EMalformedBer& error) {
  return AbandonMalformed(error);
}

// A bind belongs to its connection, so it is never sent again on another.
TBerReader TLdapConnection::SendBind(std::string_view name, const TSecret& authentication) {
  // The temporary secret lives to the end of the whole expression, so the view from Reveal stays
  // valid during Send.
  Send(TSecret(Ber(kBindRequest, {BerInteger(version), BerText(name), authentication.Reveal()})).Reveal());
  return ReceiveAnswer(kBindRequest);
}

std::string TLdapConnection::SendSasl(std::string_view mechanism, std::string_view token) {
  // An empty token leaves its element out altogether, which differs from sending a string of zero
  // length.
  const TSecret credentials(
      Ber(BerConstructed(3), {BerText(mechanism), token.empty() ? "" : BerText(token)}));
  // Copied, because the reader yields views into received bytes that the next round may replace.
  return std::string(ServerToken(SendBind("", credentials)));
}

bool TLdapConnection::BindPlain() {
  // Servers take a name without a password for an anonymous bind, and grant it.
  if (settings.password.Empty() && !settings.user_name.empty())
    return Fail("Bind: a user name needs a password");
  // An anonymous bind needs no TLS, as it carries no password. With a password, this throws before
  // anything is sent.
  if (!settings.password.Empty() && !channel_->Socket().IsTls() && !settings.allow_unsafe_password_bind) {
    throw ELdap(Format("%.Bind with a password requires a TLS connection", class_name_));
  }
  const TLogScope scope(DefaultLog(), "Bind as %", settings.user_name);
  SendBind(settings.user_name, TSecret(Ber(BerPrimitive(0), {settings.password.Reveal()})));
  return LogOutcome("Bind", Succeeded());
}

bool TLdapConnection::BindDigest(TDigestAlgo algo) {
  const TLogScope scope(DefaultLog(), "BindSalsDigest(%) as %", EnumeratorOf(algo).name, settings.user_name);
  const TDigestMechanism mechanism = TDigestMechanism::Of(algo).value();
  const std::string challenge = SendSasl(mechanism.name);
  // Only an unfinished bind brings a challenge to answer, so even an immediate success is reported
  // as a failure.
  if (result_.code != leSaslBindInProgress) return LogOutcome("BindSaslDigest", false);

  const TDigestAnswer answer = AnswerDigestChallenge(
      challenge, mechanism.hash,
      {settings.user_name, settings.password, "ldap/" + ToLower(server_.host), ToHex(RandomBytes(16))});
  const auto is_honest = [&](const std::string& token) {
    return DigestParameter(token, "rspauth").value_or(answer.server_proof) == answer.server_proof;
  };
  // The proof can come with the final answer or with a bind still in progress. In the second case
  // an empty round lets the server finish, and its token is checked too.
  if (!is_honest(SendSasl(mechanism.name, answer.text)) ||
      (result_.code == leSaslBindInProgress && !is_honest(SendSasl(mechanism.name)))) {
    Abandon("Digest: the server's rspauth does not match");
  }
  return LogOutcome("BindSaslDigest", Succeeded());
}

bool TLdapConnection::BindKerberos(const std::string& auth_identify) {
  if (!IsKerberosAvailable()) return Fail("Kerberos: Error initializing the library []");
  if (settings.kerberos_spn.empty())
    settings.kerberos_spn = LdapServicePrincipal(server_.host, settings.kerberos_dn);
  const TLdapKerberosSignSeal policy = settings.kerberos_sign_seal;
  // Means sealing even over TLS. When it is false, AgreeOnLayer seals only a connection without
  // TLS.
  const bool always_seal = policy == lksForced || (policy == lksOsPolicy && SystemRequiresLdapSigning());
  const TLogScope scope(DefaultLog(), "BindSaslKerberos(%) on % (%=%)", settings.user_name,
                        settings.kerberos_spn, EnumeratorOf(policy).name, always_seal ? "true" : "false");
  const bool success = AuthenticateWithKerberos(auth_identify, always_seal);
  DefaultLog().Log(success ? sllDebug : sllError, "BindSaslKerberos=% % % signseal=% as %",
                   success ? "true" : "false", result_.code, EnumeratorOf(Transmission()).name,
                   always_seal ? "true" : "false", bound_user_);
  return success;
}

bool TLdapConnection::AuthenticateWithKerberos(const std::string& auth_identify, bool always_seal) {
  TSecurityOptions options{TSecurityMechanism::Kerberos, settings.kerberos_spn, settings.user_name,
                           settings.password};
  options.protect_messages = true;
  const TX509CertificatesChain chain = channel_->Socket().PeerChain();
  // Channel bindings tie the Kerberos context to the certificate of this TLS connection; without a
  // peer certificate there is nothing to tie it to.
  if (!chain.empty() && !settings.kerberos_disable_channel_binding) {
    options.channel_bindings = TlsChannelBindings(chain.front());
  }
  auto context = std::make_unique<TSecurityContext>(options);

  std::string token;
  // The first step starts from an empty token. The context can complete in Step, and the answer to
  // that same round then holds the server's layer offer, so the last token is passed on to
  // AgreeOnLayer.
  do {
    token = SendSasl(kGssapi, context->Step(token));
  } while (result_.code == leSaslBindInProgress && !token.empty() && !context->IsComplete());
  if (result_.code != leSaslBindInProgress && !Succeeded()) return false;
  // A success at this point comes from a server that has not proved itself, or agreed on no layer.
  if (Succeeded() || !context->IsMutuallyAuthenticated()) return Abandon(kAbortedHandshake);
  return AgreeOnLayer(std::move(context), token, auth_identify, always_seal);
}

bool TLdapConnection::AgreeOnLayer(std::unique_ptr<TSecurityContext> context, std::string_view offer_token,
                                   const std::string& auth_identify, bool always_seal) {
  // The offer is signed but not encrypted. A missing token becomes an empty offer, which the size
  // check below turns away.
  const std::string offer = offer_token.empty() ? "" : context->Unwrap(offer_token, TProtection::Signed);
  if (offer.size() != 4) return Abandon("Kerberos: Unexpected SecLayer response");
  const auto fields = TByteReader(offer).ReadBigEndian<uint32_t>();
  // The top byte holds the layers and the other three the size: 06 01 00 00 gives layers 6 and
  // size 65536.
  const uint32_t layers = fields >> 24, size = fields & 0xFFFFFF;
  if (layers == 0 && size != 0) return Abandon(Format("Kerberos: Unexpected secmaxsize=%", size));
  if (layers != 0 && !(layers & kslConfidentiality)) {
    return Abandon(Format("Kerberos: Unsupported [%] method(s)", LayerNames(layers)));
  }

  // An offer of 7 is sealed without TLS, but over TLS only with always_seal. An offer of 0 leaves
  // nothing to seal with.
  const bool seal = layers != 0 && (always_seal || !channel_->Socket().IsTls());
  std::string reply;
  // With a size of 4096 the sealing reply is 04 00 10 00; without sealing it is four zero bytes,
  // which choose no layer.
  AppendBigEndian(reply, seal ? uint32_t{kslConfidentiality} << 24 | std::min(size, kLargestFrame) : 0);
  SendSasl(kGssapi, context->Wrap(reply + auth_identify, TProtection::Signed));
  if (result_.code == leSaslBindInProgress) return Abandon(kAbortedHandshake);
  if (!Succeeded()) return false;
  bound_user_ = context->UserName();
  // Only now, because the answer that ends the bind still travels unsealed. The size is the
  // server's own, not the capped one, as it limits what this side sends.
  if (seal) channel_->Seal(std::move(context), size);
  return true;
}

}  // namespace zorv

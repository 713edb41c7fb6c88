#include "net/security_context.h"

#include <gssapi/gssapi_ext.h>
#include <gssapi/gssapi_krb5.h>
#include <krb5.h>

#include "base/bytes.h"
#include "base/format.h"
#include "base/owners.h"

namespace zorv {
namespace {

char spnego_oid[] = "\x2b\x06\x01\x05\x05\x02";
gss_OID_desc spnego{6, spnego_oid};

// Owns what GSSAPI writes through a pointer and takes back through one.
template <class T, auto Release>
struct TGssOwned {
  TGssOwned() = default;
  TGssOwned(const TGssOwned&) = delete;
  TGssOwned& operator=(const TGssOwned&) = delete;
  ~TGssOwned() {
    OM_uint32 ignored = 0;
    Release(&ignored, &value);
  }

  T value{};
};

void DeleteContext(OM_uint32* minor, gss_ctx_id_t* context) {
  gss_delete_sec_context(minor, context, nullptr);
}

using TGssBuffer = TGssOwned<gss_buffer_desc, gss_release_buffer>;
using TGssName = TGssOwned<gss_name_t, gss_release_name>;
using TGssCredential = TGssOwned<gss_cred_id_t, gss_release_cred>;
using TGssContext = TGssOwned<gss_ctx_id_t, DeleteContext>;

gss_buffer_desc BufferOf(std::string_view bytes) { return {bytes.size(), const_cast<char*>(bytes.data())}; }
std::string TextOf(const TGssBuffer& buffer) {
  return std::string(ViewOfBytes(buffer.value.value, buffer.value.length));
}

std::string StatusText(OM_uint32 status, int kind) {
  OM_uint32 ignored = 0, more = 0;
  TGssBuffer text;
  gss_display_status(&ignored, status, kind, nullptr, &more, &text.value);
  return TextOf(text);
}

// Calls a function of GSSAPI and gives its major status, unless that is an error.
template <class Function, class... Arguments>
OM_uint32 CallGss(std::string_view action, Function function, Arguments... arguments) {
  OM_uint32 minor = 0;
  const OM_uint32 major = function(&minor, arguments...);
  if (!GSS_ERROR(major)) return major;
  const bool detailed = minor != 0 && GSS_ROUTINE_ERROR(major) == GSS_S_FAILURE;
  throw ESecurityError(Format(
      "%: %", action, detailed ? StatusText(minor, GSS_C_MECH_CODE) : StatusText(major, GSS_C_GSS_CODE)));
}

// The mechanism's credential, from the ticket cache or keytab that `source` names.
void Acquire(TGssCredential& credential, gss_OID mechanism, gss_cred_usage_t usage,
             gss_key_value_element_desc source) {
  constexpr std::string_view kFailure = "Unable to acquire Kerberos credentials";
  gss_OID_set_desc mechanisms{1, mechanism};
  const gss_key_value_set_desc store{*source.value ? 1U : 0U, &source};
  CallGss(kFailure, gss_acquire_cred_from, nullptr, GSS_C_INDEFINITE, &mechanisms, usage,
          store.count ? &store : nullptr, &credential.value, nullptr, nullptr);
  if (mechanism != &spnego) return;
  gss_OID_set_desc only_kerberos{1, gss_mech_krb5};
  CallGss(kFailure, gss_set_neg_mechs, credential.value, &only_kerberos);
}

// A ticket cache in memory. GSSAPI stores service tickets in the cache that it is given, so it gets this one.
class TPrivateTickets {
 public:
  TPrivateTickets() {
    krb5_context library = nullptr;
    Check(krb5_init_context(&library));
    library_.reset(library);
    Check(krb5_cc_new_unique(library, "MEMORY", nullptr, &cache_));
  }
  TPrivateTickets(const TPrivateTickets&) = delete;
  TPrivateTickets& operator=(const TPrivateTickets&) = delete;
  ~TPrivateTickets() {
    krb5_free_principal(library_.get(), owner_);
    krb5_cc_destroy(library_.get(), cache_);
  }

  void CopySessionTickets() {
    krb5_ccache session = nullptr;
    Check(krb5_cc_default(library_.get(), &session));
    const TScopeExit close([&] { krb5_cc_close(library_.get(), session); });
    Check(krb5_cc_get_principal(library_.get(), session, &owner_));
    Check(krb5_cc_initialize(library_.get(), cache_, owner_));
    Check(krb5_cc_copy_creds(library_.get(), session, cache_));
  }

  void LogIn(const std::string& principal, const TSecret& password) {
    krb5_context library = library_.get();
    Check(krb5_parse_name(library, principal.c_str(), &owner_));
    krb5_get_init_creds_opt* options = nullptr;
    Check(krb5_get_init_creds_opt_alloc(library, &options));
    krb5_creds ticket{};
    const TScopeExit release([&] {
      krb5_free_cred_contents(library, &ticket);
      krb5_get_init_creds_opt_free(library, options);
    });
    krb5_get_init_creds_opt_set_canonicalize(options, 1);
    Check(krb5_get_init_creds_opt_set_out_ccache(library, options, cache_));
    Check(krb5_get_init_creds_password(library, &ticket, owner_, password.Reveal().c_str(), nullptr, nullptr,
                                       0, nullptr, options));
  }

  std::string CacheName() const { return Format("MEMORY:%", krb5_cc_get_name(library_.get(), cache_)); }

  std::string Owner() const {
    char* text = nullptr;
    Check(krb5_unparse_name(library_.get(), owner_, &text));
    const TScopeExit release([&] { krb5_free_unparsed_name(library_.get(), text); });
    return text;
  }

 private:
  void Check(krb5_error_code code) const {
    if (code == 0) return;
    const char* text = krb5_get_error_message(library_.get(), code);
    const TScopeExit release([&] { krb5_free_error_message(library_.get(), text); });
    throw ESecurityError(Format("Unable to acquire Kerberos credentials: %", text));
  }

  TOwned<_krb5_context, krb5_free_context> library_;
  krb5_ccache cache_ = nullptr;
  krb5_principal owner_ = nullptr;
};

// A short domain name is no realm, so the service's own stands in for it, or else the default one.
std::string PrincipalOfUser(const TSecurityOptions& options) {
  const TAccountName account = TAccountName::Parse(options.user);
  const bool names_realm = Contains(options.user, "@") || Contains(account.domain, ".");
  const std::string realm =
      names_realm ? account.domain : TAccountName::Parse(options.service_principal).domain;
  return realm.empty() ? account.user : account.user + '@' + realm;
}

std::string DownLevelName(gss_name_t name) {
  TGssBuffer text;
  CallGss("Unable to read the user name", gss_display_name, name, &text.value, nullptr);
  // Only the last "@" starts the realm: one inside the name is escaped, and a name must not pose as a realm.
  const std::string principal = TextOf(text);
  const size_t at = principal.rfind('@');
  return at == principal.npos ? principal : principal.substr(at + 1) + '\\' + principal.substr(0, at);
}

}  // namespace

struct TSecurityContext::TState {
  TPrivateTickets tickets;
  TGssCredential credential;
  TGssName service;
  TGssContext context;
  gss_OID mechanism = gss_mech_krb5;
  std::string channel_bindings;
  OM_uint32 wanted = GSS_C_MUTUAL_FLAG;
  OM_uint32 granted = 0;
  bool complete = false;
};

TSecurityContext::TSecurityContext(const TSecurityOptions& options) : state_(std::make_unique<TState>()) {
  if (options.mechanism == TSecurityMechanism::Negotiate) state_->mechanism = &spnego;
  if (options.protect_messages) {
    state_->wanted |= GSS_C_CONF_FLAG | GSS_C_INTEG_FLAG | GSS_C_SEQUENCE_FLAG | GSS_C_REPLAY_FLAG;
  }
  state_->channel_bindings = options.channel_bindings;
  if (options.password.Empty()) {
    state_->tickets.CopySessionTickets();
  } else {
    state_->tickets.LogIn(PrincipalOfUser(options), options.password);
  }
  Acquire(state_->credential, state_->mechanism, GSS_C_INITIATE,
          {"ccache", state_->tickets.CacheName().c_str()});

  // With an empty realm the user's own is asked, and may refer to another.
  const TAccountName service = TAccountName::Parse(options.service_principal);
  const std::string principal = service.user + '@' + service.domain;
  gss_buffer_desc name = BufferOf(principal);
  CallGss("Invalid service principal name", gss_import_name, &name, GSS_KRB5_NT_PRINCIPAL_NAME,
          &state_->service.value);
}

TSecurityContext::~TSecurityContext() = default;

std::string TSecurityContext::Step(std::string_view server_token) {
  TState& state = *state_;
  gss_channel_bindings_struct bindings{.application_data = BufferOf(state.channel_bindings)};
  gss_buffer_desc input = BufferOf(server_token);
  TGssBuffer output;
  const OM_uint32 status =
      CallGss("Kerberos authentication failed", gss_init_sec_context, state.credential.value,
              &state.context.value, state.service.value, state.mechanism, state.wanted, 0,
              state.channel_bindings.empty() ? nullptr : &bindings, &input, nullptr, &output.value,
              &state.granted, nullptr);
  state.complete = status == GSS_S_COMPLETE;
  return TextOf(output);
}

bool TSecurityContext::IsComplete() const { return state_->complete; }

bool TSecurityContext::IsMutuallyAuthenticated() const {
  return state_->complete && (state_->granted & GSS_C_MUTUAL_FLAG) != 0;
}

std::string TSecurityContext::UserName() const {
  TGssName user;
  CallGss("Unable to read the user name", gss_inquire_cred, state_->credential.value, &user.value, nullptr,
          nullptr, nullptr);
  return DownLevelName(user.value);
}

std::string TSecurityContext::Wrap(std::string_view message, TProtection protection) {
  gss_buffer_desc input = BufferOf(message);
  TGssBuffer output;
  const int seal = protection == TProtection::Sealed;
  int sealed = 0;
  CallGss("Unable to wrap a message", gss_wrap, state_->context.value, seal, GSS_C_QOP_DEFAULT, &input,
          &sealed, &output.value);
  if (seal && !sealed) throw ESecurityError("Unable to wrap a message: the context cannot encrypt");
  return TextOf(output);
}

std::string TSecurityContext::Unwrap(std::string_view token, TProtection least) {
  gss_buffer_desc input = BufferOf(token);
  TGssBuffer output;
  int sealed = 0;
  if (CallGss("Unable to unwrap a message", gss_unwrap, state_->context.value, &input, &output.value, &sealed,
              nullptr) != GSS_S_COMPLETE) {
    throw ESecurityError("Unable to unwrap a message: it is repeated or out of sequence");
  }
  if (least == TProtection::Sealed && !sealed) {
    throw ESecurityError("Unable to unwrap a message: it is not encrypted");
  }
  return TextOf(output);
}

std::optional<TAuthenticatedClient> AcceptNegotiateToken(std::string_view token,
                                                         const std::string& keytab_path) {
  // Some clients send a bare Kerberos token under the name of Negotiate.
  const bool wrapped = Contains(token.substr(0, 16), {spnego_oid, spnego.length});
  TGssCredential credential;
  Acquire(credential, wrapped ? &spnego : gss_mech_krb5, GSS_C_ACCEPT, {"keytab", keytab_path.c_str()});
  gss_buffer_desc input = BufferOf(token);
  TGssContext context;
  TGssName user;
  TGssBuffer output;
  if (CallGss("Kerberos authentication failed", gss_accept_sec_context, &context.value, credential.value,
              &input, nullptr, &user.value, nullptr, &output.value, nullptr, nullptr,
              nullptr) != GSS_S_COMPLETE) {
    return std::nullopt;
  }
  return TAuthenticatedClient{DownLevelName(user.value), TextOf(output)};
}

bool IsKerberosAvailable() {
  krb5_context library = nullptr;
  if (krb5_init_context(&library) != 0) return false;
  const TOwned<_krb5_context, krb5_free_context> owner(library);
  return true;
}

std::string SessionPrincipal() {
  try {
    TPrivateTickets tickets;
    tickets.CopySessionTickets();
    return tickets.Owner();
  } catch (const ESecurityError&) {
    return {};
  }
}

}  // namespace zorv

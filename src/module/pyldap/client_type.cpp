#include "module/pyldap/types.h"
#include "net/uri.h"

namespace zorv::pyldap {
namespace {

using TOptionalText = std::optional<std::string>;

constexpr char kDocstring[] =
    "A client for LDAP versions 2 and 3.\n\n"
    "By default it connects with TLS to the controller of this machine's domain, and authenticates with the "
    "user\n"
    "name and password of its settings. It is not thread-safe: threads that share one need a lock.\n\n"
    "Attributes:\n"
    "    tls_context (PyNetTlsContext): optional advanced options for TLS\n"
    "    search_scope (int): the search scope used in search command\n"
    "    search_aliases (int): how to handle aliases in search command\n"
    "    search_size_limit (int): result size limit in search command\n"
    "    search_time_limit (int): search time limit in search command (seconds)\n"
    "    search_page_size (int): number of results per search request\n"
    "    search_cookie (str): cookie returned by paged search results\n"
    "    version (int): the version of LDAP protocol used\n";

void SetTarget(TLdapClientSettings& settings, TOptionalText domain, TOptionalText server, int timeout_ms) {
  if (!server) {
    const TDiscoveryOptions options{.timeout = TimeoutOf(timeout_ms)};
    const std::string found = CldapGetLdapController(domain.value_or(""), options).server;
    if (found.empty()) throw ELdap("Unable to find a LDAP server for domain");
    const auto info = CldapGetDomainInfo(domain.value_or(""), TServerName::Parse(found), options.timeout);
    if (!info) throw ELdap("LDAP server name not defined");
    server = info->host_name;
    domain = info->domain;
  }
  const std::optional<TUri> uri = TUri::Parse(*server);
  if (!uri && !server->empty()) throw ELdap(Format("Bad LDAP server name %", *server));
  if (uri) settings.SetTargetUri(*server);
  if (domain) settings.kerberos_spn = LdapServicePrincipal(uri ? uri->host : "", *domain);
}

void Init(TPyLdapClient& self, const TArguments& call) {
  auto client = std::make_shared<TLdapCheckMember>();
  PyObject* settings = nullptr;
  TOptionalText domain, server, user, password;
  int timeout_ms = 500;
  call.Parse(
      "|Ozzzzzip:PyLdapClient.__init__(self, settings : PyLdapClientSettings = None, domain_name: str=', "
      "ldap_server_name: str=', username: str=', password: str=', ca_certificates_file: str=', "
      "timeout_ms=500, ignore_certificate_errors:bool=False",
      {"settings", "domain_name", "ldap_server_name", "username", "password", "ca_certificates_file",
       "timeout_ms", "ignore_certificate_errors"},
      settings, domain, server, user, password, client->tls_context.ca_certificates_file, timeout_ms,
      client->tls_context.ignore_certificate_errors);
  if (settings) {
    auto* given = UnwrapPyObject<TPyLdapClientSettings>(settings);
    if (!given) RaiseInPython(PyExc_SystemError, "Argument for PyLdapClient must be LdapClientSettings");
    client->settings = TPyLdapClientSettings::Of(*given);
  }
  if (password) client->settings.password = TSecret(std::move(*password));
  if (user) client->settings.user_name = *user;
  if (domain || server) SetTarget(client->settings, domain, server, timeout_ms);
  client->search.sd_flags = {lsfOwnerSecurityInformation, lsfGroupSecurityInformation,
                             lsfDaclSecurityInformation};
  client->cache_timeout = std::chrono::seconds(90);
  self.record = std::move(client);
}

PyRef Repr(TPyLdapClient&) { return ToPy("Ldap Client by Brennix"); }

PyRef Connect(TPyLdapClient& self, const TArguments& call) {
  PyObject* codes = nullptr;
  int delay_ms = 500;
  call.Parse(
      "|Oi:PyLdapClient.connect(discover_mode : List[int] = [LDAPCLIENTCLIENTCONNECT_CLDAP, "
      "LDAPCLIENTCLIENTCONNECT_TLSFIRST], delay_ms : int = 500) -> bool",
      {"discover_mode", "delay_ms"}, codes, delay_ms);
  TLdapConnectModes modes = codes ? TLdapConnectModes() : TLdapConnectModes{lccCldap, lccTlsFirst};
  for (const int64_t code : Int64ArrayFromPy(codes)) {
    if (code < 0) ThrowRangeError();
    modes.Add(FromOrdinal<TLdapClientConnect>(code + 1));  // the codes start at lccCldap
  }
  return ToPy(ClientOf(self).Connect(modes, std::chrono::milliseconds(delay_ms)));
}

// Unlike the client's own binds, these do not try TLS first.
bool ConnectForBind(TPyLdapClient& self) { return ClientOf(self).Connect({lccCldap}); }

PyRef Bind(TPyLdapClient& self, const TArguments& call) {
  call.ParseNothing(":PyLdapClient.bind(self) -> bool");
  return ToPy(ConnectForBind(self) && ClientOf(self).Bind());
}

PyRef BindSaslDigest(TPyLdapClient& self, const TArguments& call) {
  int ordinal = daMD5_Sess;
  call.Parse("|i:PyLdapClient.bind_sasl_digest(self, algo : int = DIGEST_ALGO_MD5_SESS) -> bool", {"algo"},
             ordinal);
  const auto algo = FromOrdinal<TDigestAlgo>(ordinal);
  return ToPy(ConnectForBind(self) && ClientOf(self).BindSaslDigest(algo));
}

PyRef BindSaslKerberos(TPyLdapClient& self, const TArguments& call) {
  std::string identity;
  call.Parse("|s:PyLdapClient.bind_sasl_kerberos(self, auth_identify : str = \"\") -> Tuple[bool, str]",
             {"auth_identify"}, identity);
  const bool success = ConnectForBind(self) && ClientOf(self).BindSaslKerberos(identity);
  return MakeTuple(success, success ? ClientOf(self).BoundUser() : "");
}

PyRef NewTlsContext(TPyLdapClient& self, const TArguments& call) {
  bool server = false;  // a client's checks stay on whatever it says
  TNetTlsContext context;
  call.Parse(
      "|pssss:PyLdapClient.new_tls_context(server : bool = False, certificate_file : str = \"\", "
      "private_key_file : str = \"\", private_key_password : str = \"\", ca_certificates_file : str = \"\")",
      {"server", "certificate_file", "private_key_file", "private_key_password", "ca_certificates_file"},
      server, context.certificate_file, context.private_key_file, context.private_password,
      context.ca_certificates_file);
  ClientOf(self).tls_context = std::move(context);
  return None();
}

PyRef Settings(TPyLdapClient& self, const TArguments& call) {
  call.ParseNothing(":PyLdapClient.settings(self) -> LdapClientSettings");
  return ViewToPy(self.record, &ClientOf(self).settings);
}

PyRef TlsContext(TPyLdapClient& self) {
  return CreateInstance<TPyNetTlsContext>(TPyNetTlsContext{{self.record, &ClientOf(self).tls_context}});
}

PyRef Del(TPyLdapClient&, const TArguments& call) {
  call.ParseNothing(":PyLdapClient.__del__(self)");
  return None();
}

const TMembers<TLdapCheckMember> kMembers = {
    {"version", &TLdapClient::version, " the version of LDAP protocol used - default value is 3\n\n"},
};

}  // namespace

void AddClientType(TPythonModule& module) {
  TLdapType<TPyLdapClient> type("PyLdapClient", kDocstring);
  AddMembers(type, kMembers, ClientOf);
  type.Init<Init>()
      .Repr<Repr>()
      .Attribute("tls_context", " optional advanced options for FullTls = true", TlsContext)
      .NoArguments<Del>("__del__",
                        "Does nothing: the connection closes with the last reference to the client.")
      .Keywords<Connect>("connect",
                         "Opens the connection. Without a target host, discover_mode tells how to find one: "
                         "0 by CLDAP, 1 the fastest to answer, 2 with TLS first.")
      .NoArguments<Bind>(
          "bind",
          "Binds with the user name and password of the settings, or anonymously without both. A "
          "password needs TLS.")
      .Keywords<BindSaslDigest>("bind_sasl_digest",
                                "Binds by SASL DIGEST; algo is 2 (MD5), 4 (SHA-256) or 6 (SHA-512-256).")
      .Keywords<BindSaslKerberos>("bind_sasl_kerberos",
                                  "Binds by Kerberos, as the session's user unless the settings hold a "
                                  "password. Gives (success, user name).")
      .NoArguments<Ask<&TLdapClient::Close, ":PyLdapClient.close(self) -> bool">>("close",
                                                                                  "Ends the connection.")
      .NoArguments<Ask<&TLdapClient::IsOpen, ":PyLdapClient.connected(self) -> bool">>(
          "connected", "Whether the connection is open. Sends nothing.")
      .Keywords<NewTlsContext>("new_tls_context", "Resets the TLS options, and sets the given ones.")
      .NoArguments<Ask<&TLdapClient::Transmission, ":PyLdapClient.transmission(self) -> int">>(
          "transmission", "0 when not connected, 1 in the clear, 2 with TLS or Kerberos sealing.")
      .NoArguments<Ask<&TLdapClient::Bound, ":PyLdapClient.bound(self) -> bool">>(
          "bound", "Whether a bind has succeeded on this connection.")
      .NoArguments<Ask<&TLdapClient::Seq, ":PyLdapClient.seq(self) -> int">>(
          "seq", "The message id of the last request.")
      .NoArguments<Ask<&TLdapClient::Referals, ":PyLdapClient.referals(self) -> List[str]">>(
          "referals", "The referrals of the last operation.")
      .NoArguments<Settings>("settings", "The client's own settings: changing them changes the client.")
      .NoArguments<Ask<&TLdapClient::ResultCode, ":PyLdapClient.result_code(self) -> int">>(
          "result_code", "The LDAP result code of the last operation; -1 after a failure of the client.")
      .NoArguments<Ask<&TLdapClient::ResultString, ":PyLdapClient.result_string(self) -> str">>(
          "result_string", "Why the last operation failed.");
  AddSearchMembers(type);
  AddChangeMembers(type);
  AddAccountMembers(type);
  type.AddTo(module);
}

}  // namespace zorv::pyldap

#include "base/format.h"
#include "base/owners.h"
#include "clients/local/local_service.h"
#include "clients/openid/openid_client.h"
#include "clients/server/negotiate.h"
#include "clients/server/server.h"
#include "download/http/responses.h"
#include "module/functions.h"
#include "platform/files.h"
#include "python/interpreter_lock.h"
#include "python/object.h"

namespace zorv::py {
namespace {

// Each call has a connection of its own. One session makes a login serve the calls after it.
std::unique_ptr<TZorvServer> Connect(const std::string& config_filename) {
  static TImmortal<std::shared_ptr<TZorvServerSession>> session(std::make_shared<TZorvServerSession>());
  auto server = std::make_unique<TZorvServer>("rozivuzuvezezi");
  server->SetSession(*session);
  server->LoadFromIni(config_filename);
  return server;
}

// The items are the certificate, its key and the key's password, which is given back.
TSecret UseCertificate(TZorvServer& server, TStrings items) {
  items.resize(3);
  TSecret password(std::move(items[2]));
  server.SetClientCertificate(items[0].empty() ? server.Settings().client_certificate : items[0],
                              items[1].empty() ? server.Settings().client_private_key : items[1]);
  if (const std::string path = server.GetClientCertificatePath(); !password.Empty() && !path.empty()) {
    server.GetSession()->SetPassword(path, password);
  }
  return password;
}

TJsonObject DescribeCertificate(const TZorvServer& server, const std::string& user,
                                const TSecret& key_password) {
  const std::string path = server.GetClientCertificatePath();
  TJsonObject members{
      {"user", user}, {"client_certificate", path}, {"client_private_key", server.GetClientPrivateKeyPath()}};
  const std::optional<TSecret> password =
      key_password.Empty() ? server.GetSession()->GetPassword(path) : key_password;
  if (password) members.Set("client_private_key_password", password->Reveal());
  return members;
}

void UseContextCertificate(TZorvServer& server, const TPythonClass& context) {
  const auto text = [&](const char* name) { return WithoutNullCharacter(context.GetAttrString(name)); };
  const std::string certificate = text("client_certificate");
  if (!FileExists(certificate)) return;
  const std::string key = text("client_private_key");
  if (!FileExists(key)) return;
  server.SetClientCertificate(certificate, key);
  if (context.HasKey("client_private_key_password")) {
    server.GetSession()->SetPassword(certificate, TSecret(text("client_private_key_password")));
  }
}

// The context is what zorvserver_login returned, here or in another process.
void UseAuthContext(TZorvServer& server, const TPythonClass& context, bool with_certificate,
                    const TSecret& token) {
  server.SetSessionUser(context.GetAttrString("user"));
  if (with_certificate) UseContextCertificate(server, context);
  for (const TSecret& given : {TSecret(context.GetAttrString("token")), token}) {
    if (!given.Empty()) server.UseToken(given);
  }
  const TJson cookies = context.GetAttr("session_cookies");
  for (const auto& [name, fields] : cookies.Members()) {
    server.UseCookies(Format("Set-Cookie: %=%; Expires=%; Domain=%; Path=%", name, fields["Value"].AsText(),
                             fields["Expires"].AsText(), fields["Domain"].AsText(), fields["Path"].AsText()));
  }
}

}  // namespace

PyRef ZorvserverLogin(const TArguments& call) {
  std::string config_filename, user;
  TLoginOptions options;
  PyObject* certificate = Py_None;
  TSecret login_token;
  bool get_acls = false;
  int method = zlmAuto;
  call.Parse(
      "ss|zOzppzi:zorvserver_login(config_filename:str, user:str, password:str=None, cert:tuple=None, "
      "login_token: "
      "str=None, get_token: bool=False, get_acls: bool=False, otp_code:str=None, login_method=0) -> dict",
      {"config_filename", "user", "password", "cert", "login_token", "get_token", "get_acls", "otp_code",
       "login_method"},
      config_filename, user, options.password, certificate, login_token, options.get_token, get_acls,
      options.otp_code, method);
  if (method < zlmAuto || method > zlmX509) throw EError(Format("Invalid login_method %", method));
  options.method = static_cast<TZorvLoginMethod>(method);

  const auto server = Connect(config_filename);
  server->SetSessionUser(user);
  const TSecret key_password = UseCertificate(*server, CStringArrayFromPy(certificate));
  if (!login_token.Empty()) server->UseToken(login_token);

  return VariantToPy(WithoutInterpreterLock([&] {
    const TLoginResult login = server->Login(options);
    if (!login) throw EError(Format("Login failed: %", login.error));
    TJsonObject result = DescribeCertificate(*server, user, key_password);
    if (get_acls) result.Set("user_acls", server->GetAcls());
    if (const TSecret token = server->GetSessionToken(); options.get_token && !token.Empty()) {
      result.Set("token", token.Reveal());
    } else {
      result.Set("session_cookies", login.cookies);
    }
    return result;
  }));
}

PyRef ZorvserverLogout(const TArguments& call) {
  std::string config_filename;
  call.Parse("s:zorvserver_logout(config_filename:str) -> bool", {"config_filename"}, config_filename);
  Connect(config_filename)->Logout();
  return BooleanToPy(true);
}

PyRef ZorvserverRequest(const TArguments& call) {
  std::string config_filename, user;
  TServerRequest request{.method = ""};
  TBuffer data;
  PyObject* auth_context = nullptr;
  TSecret password, token;
  bool use_ssl_auth = true;
  call.Parse(
      "ss|sz*Ozzpspz:zorvserver_request(config_filename, action:str, method:str=\"GET\", data:str=None, "
      "auth_context:dict=None, user:str=None, password:str=None, try_kerberos:bool=False, "
      "additional_headers:str=None, use_ssl_auth:bool=True, token: str=None) -> dict",
      {"config_filename", "action", "method", "data", "auth_context", "user", "password", "try_kerberos",
       "additional_headers", "use_ssl_auth", "token"},
      config_filename, request.action, request.method, data, auth_context, user, password,
      request.use_negotiate, request.headers, use_ssl_auth, token);
  request.content = data.Bytes();
  if (request.method.empty()) request.method = data.IfGiven() ? "POST" : "GET";

  const auto server = Connect(config_filename);
  server->SetSessionUser(user);
  if (use_ssl_auth) server->SetClientCertificate("", "");
  if (!IsAbsent(auth_context)) UseAuthContext(*server, TPythonClass(auth_context), use_ssl_auth, token);
  if (!user.empty()) {
    server->SetSessionUser(user);
    if (!password.Empty()) server->SetSessionUserPassword(password);
  }
  const THttpResponse response = WithoutInterpreterLock([&] { return server->HttpRequest(request); });
  return MakeDict({{"content", response.content},
                   {"http_status", response.status},
                   {"headers", response.headers.Lines()},
                   {"size", response.content_length}});
}

PyRef ZorvLocalLogin(const TArguments& call) {
  std::string user;
  TSecret password;
  int unused_timeout = -1;
  call.Parse("s|zi:zorv_local_login(user, password: str, timeoutms:int =-1 ) -> str",
             {"user", "password", "timeoutms"}, user, password, unused_timeout);
  const TLocalLogin login = WithoutInterpreterLock([&] { return LocalServiceLogin(user, password); });
  return MakeDict({{"token", login.token.Reveal()}, {"groups", StringArrayToPy(login.groups)}});
}

PyRef ZorvLocalJsonGet(const TArguments& call) {
  TLocalRequest request;
  int timeout = -1;
  call.Parse(
      "s|zzziz:zorv_local_json_get(action:str, authtoken=', user=', password=', timeoutms:int =-1, "
      "data:str=None) -> dict",
      {"action", "authtoken", "user", "password", "timeoutms", "data"}, request.action, request.token,
      request.user, request.password, timeout, request.body);
  request.timeout = std::chrono::milliseconds(timeout);
  const THttpResponse response = WithoutInterpreterLock([&] {
    if (request.token.Empty()) {
      request.token = request.user.empty() ? GetLocalServiceToken()
                                           : LocalServiceLogin(request.user, request.password).token;
    }
    return ZORVLocalGet(request);
  });
  const TJson document = HttpResponseJson(response);
  return document.IsObject() || document.IsArray() ? VariantToPy(document) : StringToPy(response.content);
}

PyRef ComputeNegotiateServerAuthenticateHeader(const TArguments& call) {
  std::string keytab_path;
  TSecret headers;
  call.Parse(
      "zz:compute_negotiate_server_authenticate_header(keytab_path:str, input_headers:str)->Dict[str,str]",
      {"keytab_path", "input_headers"}, keytab_path, headers);
  const std::optional<TNegotiateAnswer> answer = AcceptNegotiateHeaders(headers.Reveal(), keytab_path);
  return answer ? MakeDict({{"auth_user", answer->user}, {"www_authenticate", answer->header}}) : None();
}

PyRef ListenOidcCodeState(const TArguments& call) {
  int port = 8095, timeout = 60;
  call.Parse("|ii:listen_oidc_code_state(port:int=8095, timeout: int=60)->Dict[str,str]", {"port", "timeout"},
             port, timeout);
  TOpenIdConnectClient client;
  client.settings.redirect_uri = Format("%:%", "127.0.0.1", port);
  client.settings.callback_timeout = timeout;
  const std::optional<TSecret> code = WithoutInterpreterLock([&] { return client.ListenForCode(); });
  if (!code) throw EError(Format("No OpenID Connect code was received on port %", port));
  return StringToPy(code->Reveal());
}

}  // namespace zorv::py

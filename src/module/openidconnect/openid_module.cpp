#include "module/openidconnect/openid_module.h"

#include "clients/openid/openid_client.h"
#include "python/type.h"

namespace zorv {
namespace {

constexpr const char* kConfigKeys[] = {"scope",      "issuer",           "client_id",        "client_secret",
                                       "http_proxy", "callback_timeout", "useragent_message"};

// The settings that become hosts or paths; the others stay values.
constexpr std::string_view kNameSettings[] = {"issuer",
                                              "redirect_uri",
                                              "authorization_endpoint",
                                              "token_endpoint",
                                              "userinfo_endpoint",
                                              "introspection_endpoint",
                                              "end_session_endpoint",
                                              "http_proxy",
                                              "verify_cert"};

const TJson& CheckedSetting(std::string_view name, const TJson& value) {
  if (TextInListIgnoreCase(name, kNameSettings)) WithoutNullCharacter(value.AsText());
  return value;
}

PyRef CodeToPy(const std::optional<TSecret>& code) { return code ? StringToPy(code->Reveal()) : None(); }

// Every call keeps the interpreter lock, also while it waits for the browser.
class TPyOpenIdConnectClient {
 public:
  void Init(const TArguments& call) {
    call.Parse(":TPyOpenIdConnectClient.__init__()");
    client_.emplace();
  }

  PyRef GetConfig() {
    TJsonObject config;
    for (const char* key : kConfigKeys) config.Set(key, Client().settings.Get(key));
    return VariantToPy(std::move(config));
  }

  void SetConfig(PyObject* value) {
    const TJson config = PyObjectToVariant(value);
    if (!config.IsObject()) throw EInvalidArgument("config must be a dict");
    for (const auto& [name, setting] : config.Members()) CheckedSetting(name, setting);
    Client().settings.LoadFromJson(config.Members());
  }

  PyRef LoadConfig(const TArguments& call) {
    std::string path, section = "openid";
    call.Parse("s|s:load_config(config_filename:str, section:str=\"openid\")->bool",
               {"config_filename", "section"}, path, section);
    return BooleanToPy(Client().settings.LoadFromFile(path, section));
  }

  PyRef ListenForCode(const TArguments&) { return CodeToPy(Client().ListenForCode()); }
  PyRef GetAccessCode(const TArguments&) { return CodeToPy(Client().GetAccessCode()); }

  PyRef ExchangeCodeForToken(const TArguments& call) {
    TSecret code;
    call.Parse("s:exchange_code_for_token(code:str) -> dict", {"code"}, code);
    return DocVariantToPy(Client().ExchangeCodeForToken(code));
  }

  PyRef UserInfo(const TArguments& call) {
    TSecret token;
    call.Parse("|s:user_info(access_token: str) -> Dict", {"access_token"}, token);
    return DocVariantToPy(Client().UserInfo(token));
  }

  PyRef Introspect(const TArguments& call) {
    TSecret token;
    call.Parse("|s:introspect(access_token: str) -> Dict", {"access_token"}, token);
    return DocVariantToPy(Client().Introspect(token));
  }

  PyRef GetSetting(PyObject* name) {
    const std::string text = StringFromPy(name);
    return TOpenIdSettings::IsSetting(text) ? VariantToPy(Client().GetSetting(text)) : PyRef();
  }

  bool SetSetting(PyObject* name, PyObject* value) {
    const std::string text = StringFromPy(name);
    if (!TOpenIdSettings::IsSetting(text)) return false;
    Client().settings.Set(text, CheckedSetting(text, PyObjectToVariant(value)));
    return true;
  }

 private:
  TOpenIdConnectClient& Client() {
    if (!client_) throw EError("OpenIdConnectClient.__init__ has not been called");
    return *client_;
  }

  std::optional<TOpenIdConnectClient> client_;
};

PyRef Describe(TPyOpenIdConnectClient&) { return StringToPy("ZorvOpenIdConnectClient"); }

}  // namespace

TPythonModule CreateOpenIdConnectModule() {
  using T = TPyOpenIdConnectClient;
  TPythonModule module("openidconnect", "Provide openidconnect classes for client and application");
  TPythonType<T>("OpenIdConnectClient",
                 "TPyOpenIdConnectClient.__init__()\r\n  Provide a client interface for OpenIdConnect")
      .Init<&T::Init>()
      .Attribute("config", "config: Dict\r\nkeys: ", &T::GetConfig, &T::SetConfig)
      .Keywords<&T::LoadConfig>("load_config",
                                "load_config(config_filename:str, section:str=\"openid\")->bool")
      .NoArguments<&T::ListenForCode>("listen_oauth2_code_state", "listen_oauth2_code_state()->str")
      .NoArguments<&T::GetAccessCode>("get_access_code", "get_access_code() -> str")
      .Keywords<&T::ExchangeCodeForToken>("exchange_code_for_token",
                                          "exchange_code_for_token(code:str) -> dict")
      .Keywords<&T::UserInfo>("user_info", "user_info(access_token: str) -> Dict")
      .Keywords<&T::Introspect>("introspect", "introspect(access_token: str) -> Dict")
      .DynamicAttributes<&T::GetSetting, &T::SetSetting>()
      .Repr<Describe>()
      .AddTo(module);
  return module;
}

}  // namespace zorv

#include "module/pyldap/pyldap.h"

#include "directory/ldap/names.h"
#include "module/pyldap/types.h"
#include "module/text_signatures.h"
#include "python/binding.h"

namespace zorv {
namespace pyldap {
namespace {

constexpr char kBestControllerCall[] =
    "Os|zi:cldap_get_best_ldap_controller(ldap_servers, domain_name, name_server=None,timeout_ms=500)->str";
constexpr char kControllerCall[] =
    "s|zi:cldap_get_ldap_controller(domain_name,name_server=None,timeout_ms=500)->str";
constexpr char kDomainInfoCall[] =
    R"(|zzzi:cldap_get_domain_info(domain_name, ldap_server_address, ldap_server_port="389", timeout_ms=500) -> dict)";
constexpr char kParseDnCall[] = "s:parse_dn(dn: str)->list[tuple[str,str]]";

PyRef GetBestController(const TArguments& call) {
  PyObject* servers = nullptr;
  std::string domain, name_server;
  int timeout_ms = 500;
  call.Parse(kBestControllerCall, {"ldap_servers", "domain_name", "name_server", "timeout_ms"}, servers,
             domain, name_server, timeout_ms);
  return ToPy(
      CldapGetBestLdapController({domain, CStringArrayFromPy(servers)}, {name_server, TimeoutOf(timeout_ms)})
          .server);
}

PyRef GetController(const TArguments& call) {
  std::string domain, name_server;
  int timeout_ms = 500;
  call.Parse(kControllerCall, {"domain_name", "name_server", "timeout_ms"}, domain, name_server, timeout_ms);
  return ToPy(CldapGetLdapController(domain, {name_server, TimeoutOf(timeout_ms)}).server);
}

PyRef GetDomainInfo(const TArguments& call) {
  TDomainController controller;
  std::string port = kLdapPort;
  int timeout_ms = 500;
  call.Parse(kDomainInfoCall, {"domain_name", "ldap_server_address", "ldap_server_port", "timeout_ms"},
             controller.domain, controller.server, port, timeout_ms);
  const TDiscoveryOptions options{.timeout = TimeoutOf(timeout_ms)};
  if (controller.server.empty()) {
    controller = controller.domain.empty() ? CldapGetDomainLdapController(options)
                                           : CldapGetLdapController(controller.domain, options);
  }
  const auto info =
      CldapGetDomainInfo(controller.domain, TServerName::Parse(controller.server, port), options.timeout);
  if (!info) return None();
  TJson document = CldapDomainInfoToDoc(*info);
  document.Set("logon_type", EnumeratorOf(info->logon_type).ShortName());
  return VariantToPy(document);
}

PyRef ParseDn(const TArguments& call) {
  std::string dn;
  call.Parse(kParseDnCall, dn);
  return ListToPy(ParseDN(dn, TOnBadName::GiveNothing, LdapUnescapeEvery),
                  [](const TNameValueDN& component) { return MakeTuple(component.name, component.value); });
}

// Each constant holds its position in the enumeration, whatever the enumerator's value.
template <class... Enums>
void AddConstants(TPythonModule& module) {
  for (const std::span<const TEnumerator> enumerators : {EnumeratorsOf<Enums>()...}) {
    for (size_t i = 0; i < enumerators.size(); ++i) module.SetModuleVar(std::string(enumerators[i].name), i);
  }
}

PyRef CreateModule() {
  static const PyMethodDef functions[] = {
      Keywords<GetBestController>("cldap_get_best_ldap_controller", CallForm(kBestControllerCall)),
      Keywords<GetController>("cldap_get_ldap_controller", CallForm(kControllerCall)),
      Keywords<GetDomainInfo>("cldap_get_domain_info", CallForm(kDomainInfoCall)),
      Positional<ParseDn>("parse_dn", CallForm(kParseDnCall)),
  };
  TPythonModule module("pyldap", "Module to represent ldap client as a python class", kPyldapTextSignatures);
  AddRuntimeInfoFunctions(module);
  module.AddFunctions(functions);
  for (const auto add : {AddResultTypes, AddAccountTypes, AddTlsContextType, AddSettingsType, AddClientType})
    add(module);
  AddConstants<TLdapKnownObject, TUserAccountControl, TGroupType, TLdapAttributeTypeStorage, TLdapModifyOp,
               TLdapSearchScope, TLdapSearchAliases, TLdapError, TLdapAttributeType, TSamAccountType,
               TSystemFlag, TLdapAddOption, TObjectFilter, TLdapClientConnect, TLdapResultOption,
               TLdapSearchSDFlag>(module);
  return ToPy(module);
}

}  // namespace

std::chrono::milliseconds TimeoutOf(int timeout_ms) {
  if (timeout_ms < 0) ThrowRangeError();
  return std::chrono::milliseconds(timeout_ms);
}

}  // namespace pyldap

PyRef CreatePyLdapModule() {
  static PyObject* const module = pyldap::CreateModule().Release();
  return PyRef::Borrow(module);
}

}  // namespace zorv

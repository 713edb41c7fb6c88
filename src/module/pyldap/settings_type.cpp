#include "base/format.h"
#include "module/pyldap/types.h"

namespace zorv::pyldap {
namespace {

// Settings take whatever reads as their type: 389 for a port, "2000" for a time-out.
template <class T>
void Coerce(PyObject* value, T& setting) {
  const TJson variant = VariantFromPy(value);
  if constexpr (std::is_same_v<T, bool>) {
    const std::optional<bool> flag = variant.AsBoolean();
    if (!flag) throw EConvertError("Could not convert the value to a Boolean");
    setting = *flag;
  } else if constexpr (std::is_integral_v<T>) {
    const std::optional<int64_t> number = variant.AsInteger();
    if (!number || !std::in_range<T>(*number))
      throw EConvertError("Could not convert the value to an integer");
    setting = static_cast<T>(*number);
  } else {
    // Every text setting becomes a host, a name or a password on the wire, as C strings.
    setting = T(WithoutNullCharacter(variant.AsText()));
  }
}

using TSettings = TLdapClientSettings;
const TMembers<TSettings> kSettings = {
    {"target_host", &TSettings::target_host, "", Coerce},
    {"target_port", &TSettings::target_port, "", Coerce},
    {"username", &TSettings::user_name, "", Coerce},
    {"password", &TSettings::password, "", Coerce},
    {"kerberos_dn", &TSettings::kerberos_dn, "", Coerce},
    {"kerberos_spn", &TSettings::kerberos_spn, "", Coerce},
    {"timeout", &TSettings::timeout, "", Coerce},
    {"tls", &TSettings::tls, "", Coerce},
    {"allow_unsafe_password_bind", &TSettings::allow_unsafe_password_bind, "", Coerce},
};

void Init(TPyLdapClientSettings& self, const TArguments& call) {
  TSettings given;
  call.Parse(
      "|ssssssipp:TPyLdapClientSettings.__init__(self, target_host : str = \"\", target_port : str = "
      "\"389\", username : str = \"\", password : str = \"\", kerberos_dn : str = \"\", kerberos_spn : str = "
      "\"\", timeout : int = 5000, tls : bool = False, allow_unsafe_password_bin : bool = False)",
      {"target_host", "target_port", "username", "password", "kerberos_dn", "kerberos_spn", "timeout", "tls",
       "allow_unsafe_password_bin"},
      given.target_host, given.target_port, given.user_name, given.password, given.kerberos_dn,
      given.kerberos_spn, given.timeout, given.tls, given.allow_unsafe_password_bind);
  if (!self.record) self.record = std::make_shared<TSettings>();
  *self.record = std::move(given);
}

PyRef GetItem(TPyLdapClientSettings& self, PyObject* key) {
  const auto* setting = FindMember(kSettings, StringFromPy(key));
  return setting ? setting->get(TPyLdapClientSettings::Of(self)) : None();
}

void SetItem(TPyLdapClientSettings& self, PyObject* key, PyObject* value) {
  const std::string name = StringFromPy(key);
  const auto* setting = FindMember(kSettings, name);
  if (!setting) throw EError(Format("object has no attribute %", name));
  if (!value) throw EError(Format("attribute '%' cannot be deleted", name));
  setting->set(TPyLdapClientSettings::Of(self), value);
}

PyRef Keys(TPyLdapClientSettings&, const TArguments&) { return MemberNames(kSettings); }

PyRef AsDict(TPyLdapClientSettings& self, const TArguments&) {
  PyRef dict = MakeDict();
  for (const auto& setting : kSettings) {
    CheckPython(
        PyDict_SetItemString(dict.Get(), setting.name, setting.get(TPyLdapClientSettings::Of(self)).Get()));
  }
  return dict;
}

}  // namespace

void AddSettingsType(TPythonModule& module) {
  TPythonType<TPyLdapClientSettings> type(
      "PyLdapClientSettings",
      " Implementation of TLdapClientSettings (only used for PyLdapClient initialization)\n\n    ");
  AddMembers(type, kSettings, TPyLdapClientSettings::Of);
  type.Init<Init>()
      .GetItem<GetItem>()
      .SetItem<SetItem>()
      .Positional<Keys>("keys", "The names of the settings.")
      .NoArguments<AsDict>("__dict__", "The settings as a new dict.")
      .AddTo(module);
}

}  // namespace zorv::pyldap

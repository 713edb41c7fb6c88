#include "sysinfo/wmi.h"

#include "platform/windows/win32.h"

#include <wbemcli.h>

#include "platform/windows/com.h"

namespace zorv {
namespace {

constexpr LONG kStreamRows = WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY;
// A query waits for its rows, and reads them once.
constexpr LONG kQueryFlags = WBEM_FLAG_FORWARD_ONLY;

// Most providers answer only a caller whom they may impersonate. What is no proxy refuses, and needs nothing.
void AllowImpersonation(IUnknown* proxy) {
  CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                    RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
}

TComPtr<IWbemServices> Connect(const std::string& wmi_namespace) {
  const std::string action = "Unable to open the WMI namespace " + wmi_namespace;
  const auto locator = CreateComObject<IWbemLocator>(CLSID_WbemLocator, action);
  TComPtr<IWbemServices> services;
  CheckCom(locator->ConnectServer(ToBstr(R"(\\.\)" + wmi_namespace).Get(), nullptr, nullptr, nullptr, 0,
                                  nullptr, nullptr, services.Receive()),
           action);
  AllowImpersonation(services.Get());
  return services;
}

TJsonObject NamedProperties(IWbemClassObject& object, const TStrings& names) {
  TJsonObject row;
  for (const std::string& name : names) {
    TVariant value;
    CheckCom(object.Get(ToWide(name).c_str(), 0, value.Receive(), nullptr, nullptr),
             "Unable to read the WMI property " + name);
    row.Set(name, VariantToJson(value.Get()));
  }
  return row;
}

TJsonObject AllProperties(IWbemClassObject& object) {
  constexpr std::string_view kAction = "Unable to list the properties of a WMI object";
  CheckCom(object.BeginEnumeration(WBEM_FLAG_NONSYSTEM_ONLY), kAction);
  TJsonObject row;
  TBstr name;
  TVariant value;
  while (CheckCom(object.Next(0, name.Receive(), value.Receive(), nullptr, nullptr), kAction) ==
         WBEM_S_NO_ERROR) {
    row.Set(FromBstr(name.Get()), VariantToJson(value.Get()));
  }
  return row;
}

// start(services, objects) begins the enumeration.
template <class Start>
TJsonArray ReadRows(const std::string& wmi_namespace, const TStrings& names, const std::string& action,
                    Start start) {
  const TComScope com;
  const TComPtr<IWbemServices> services = Connect(wmi_namespace);
  TComPtr<IEnumWbemClassObject> objects;
  CheckCom(start(*services.Get(), objects.Receive()), action);
  AllowImpersonation(objects.Get());
  for (TJsonArray rows;;) {
    TComPtr<IWbemClassObject> object;
    ULONG count = 0;
    CheckCom(objects->Next(static_cast<LONG>(WBEM_INFINITE), 1, object.Receive(), &count), action);
    if (count == 0) return rows;
    rows.emplace_back(names.empty() ? AllProperties(*object.Get()) : NamedProperties(*object.Get(), names));
  }
}

}  // namespace

TJsonArray detail::RunWql(const std::string& wql, const TStrings& property_names,
                          const std::string& wmi_namespace) {
  return ReadRows(wmi_namespace, property_names, "Unable to run the WMI query " + wql,
                  [&](IWbemServices& services, IEnumWbemClassObject** objects) {
                    return services.ExecQuery(ToBstr("WQL").Get(), ToBstr(wql).Get(), kQueryFlags, nullptr,
                                              objects);
                  });
}

TJsonArray detail::ReadWmiInstances(const std::string& class_name, const std::string& wmi_namespace) {
  return ReadRows(wmi_namespace, {}, "Unable to read the WMI class " + class_name,
                  [&](IWbemServices& services, IEnumWbemClassObject** objects) {
                    return services.CreateInstanceEnum(ToBstr(class_name).Get(), kStreamRows, nullptr,
                                                       objects);
                  });
}

}  // namespace zorv

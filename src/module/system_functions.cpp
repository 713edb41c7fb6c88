#include "module/functions.h"
#include "platform/reboots.h"
#include "sysinfo/battery.h"
#include "sysinfo/smbios_json.h"
#include "sysinfo/summary.h"
#include "sysinfo/wmi.h"

namespace zorv::py {
namespace {

std::string OrDefaultNamespace(const std::string& name) { return name.empty() ? kDefaultWmiNamespace : name; }

TJsonObject FilterFromPy(PyObject* dict) {
  TJsonObject filter;
  if (IsAbsent(dict)) return filter;
  if (!PyDict_Check(dict)) throw EInvalidArgument("filter must be a dict");
  ForEachPair(dict, [&](PyObject* key, PyObject* value) {
    if (!PyUnicode_Check(key)) throw EInvalidArgument("The keys of filter must be str");
    filter.Set(StringFromPy(key), VariantFromPy(value));
  });
  return filter;
}

}  // namespace

PyRef Uptime(const TArguments&) { return IntegerToPy(SystemUptime().count()); }
PyRef BootupTimeUtc(const TArguments&) { return IntegerToPy(GetBootTimeUtcMs()); }

PyRef HasRebooted(const TArguments& call) {
  int64_t boot_time = 0;
  call.Parse(
      "L:has_rebooted(last_bootup_time:int)->bool\r\nReturns True if system has rebooted, ie supplied "
      "last_bootup_time is different from current one for more than 5 secs",
      boot_time);
  return BooleanToPy(HasRebootedSince(boot_time));
}

PyRef IsWaitingForReboot(const TArguments&) { return StringArrayToPy(GetPendingRebootReasons(false)); }
PyRef CpuInfosText(const TArguments&) { return StringToPy(zorv::CpuInfosText()); }
PyRef SystemInfosSummary(const TArguments&) { return VariantToPy(zorv::SystemInfosSummary()); }

PyRef WmiQuery(const TArguments& call) {
  std::string class_name, where, wmi_namespace;
  PyObject* property_names = nullptr;
  call.Parse(
      "s|Ozz:wmi_query(wmi_class:str, property_names:List[str]=None, query: str=None, namespace: "
      "str=\"root\\\\CIMV2\") -> List[Dict]\r\nQuery WMI class using query.",
      {"wmi_class", "property_names", "query", "namespace"}, class_name, property_names, where,
      wmi_namespace);
  const TStrings names = IsAbsent(property_names) ? TStrings() : RawUtf8ArrayFromPy(property_names);
  return VariantToPy(zorv::WmiQuery(class_name, names, where, OrDefaultNamespace(wmi_namespace)));
}

PyRef WmiGet(const TArguments& call) {
  std::string class_name, wmi_namespace;
  PyObject* filter = nullptr;
  call.Parse(
      "s|Oz:wmi_get(wmi_class:str, filter:Dict[str,Any]=None, namespace: str=\"root\\\\CIMV2\") -> "
      "Dict\r\nGet WMI an object using {k=v} query.",
      {"wmi_class", "filter", "namespace"}, class_name, filter, wmi_namespace);
  return VariantToPy(zorv::WmiGet(class_name, FilterFromPy(filter), OrDefaultNamespace(wmi_namespace)));
}

PyRef GetBiosInfos(const TArguments&) { return VariantToPy(zorv::GetBiosInfos()); }

PyRef GetDmiInfos(const TArguments&) {
  if (!MachineSmbiosTable())
    throw EError("BIOS info unavailable. Perhaps needs have admin rights or no BIOS");
  return VariantToPy(GetSmbiosInfoJson());
}

PyRef GetBatteryInfos(const TArguments& call) {
  int index = -1;
  call.Parse(
      "|i:get_battery_infos(idx:int)->dict\r\nInformations on battery.\r\n  Args:\r\n    idx (int): battery "
      "index\r\n  Returns:\r\n     dict",
      {"idx"}, index);
  return VariantToPy(zorv::GetBatteryInfos(index));
}

}  // namespace zorv::py

#include "sysinfo/wmi.h"

#include "base/format.h"

namespace zorv {
namespace {

// A number equals its text, since WMI gives those of 64 bits as texts.
bool IsSameValue(const TJson& a, const TJson& b) {
  if (a == b) return true;
  if (a.IsNull() || b.IsNull() || (a.IsString() && b.IsString())) return false;
  if (a.IsFloat() || b.IsFloat()) return a.AsFloat() && a.AsFloat() == b.AsFloat();
  return a.AsInteger() && a.AsInteger() == b.AsInteger();
}

}  // namespace

TJsonArray WmiQuery(const std::string& class_name, const TStrings& property_names, const std::string& where,
                    const std::string& wmi_namespace) {
  std::string wql =
      Format("SELECT % FROM %", property_names.empty() ? "*" : StrJoin(property_names, ","), class_name);
  if (!where.empty()) wql += " " + where;
  return detail::RunWql(wql, property_names, wmi_namespace);
}

TJsonArray WmiGet(const std::string& class_name, const TJsonObject& filter,
                  const std::string& wmi_namespace) {
  TJsonArray rows = detail::ReadWmiInstances(class_name, wmi_namespace);
  std::erase_if(rows, [&](const TJson& row) {
    return std::ranges::any_of(filter, [&](const TJsonMember& wanted) {
      const TJson* value = row.Members().FindIgnoreCase(wanted.name);
      return value ? !IsSameValue(*value, wanted.value) : !wanted.value.IsNull();
    });
  });
  return rows;
}

}  // namespace zorv

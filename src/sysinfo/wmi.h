// Queries of this machine's WMI service. Each call connects anew; its rows are JSON objects.
#pragma once

#include <string>

#include "base/json.h"

namespace zorv {

inline constexpr char kDefaultWmiNamespace[] = "root\\CIMV2";

// `where` is the whole clause, and is neither quoted nor checked. Without names, rows hold every property.
TJsonArray WmiQuery(const std::string& class_name, const TStrings& property_names, const std::string& where,
                    const std::string& wmi_namespace);

// Reads every instance, and keeps those that have all the filter's values.
TJsonArray WmiGet(const std::string& class_name, const TJsonObject& filter, const std::string& wmi_namespace);

namespace detail {

TJsonArray RunWql(const std::string& wql, const TStrings& property_names, const std::string& wmi_namespace);
TJsonArray ReadWmiInstances(const std::string& class_name, const std::string& wmi_namespace);

}  // namespace detail
}  // namespace zorv

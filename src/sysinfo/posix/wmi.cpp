/*
 * Answers both kinds of WMI query on POSIX by throwing ENotAvailable, whatever the arguments.
 */
#include "sysinfo/wmi.h"

namespace zorv {

TJsonArray detail::RunWql(const std::string&, const TStrings&, const std::string&) {
  throw ENotAvailable("WMI");
}
TJsonArray detail::ReadWmiInstances(const std::string&, const std::string&) { throw ENotAvailable("WMI"); }

}  // namespace zorv

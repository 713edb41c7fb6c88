// The CA file that a TLS client trusts by default.
#pragma once

#include <string>

namespace zorv {

// The installation's certifi bundle, else its server bundle, else the system's stores exported to a file.
std::string GetSystemCABundlePath(bool use_system_stores = false);

// The path of a PEM file of the stores ROOT and CA, which is rewritten when it is four hours old. When that
// fails an older file serves on; without one it raises.
std::string ExportSystemCertStoresToPem();

// Empty for a store that cannot be opened. On Linux ROOT is the distribution's CA file, and there is no
// other.
std::string SystemStoreToPem(const std::string& store_name);

}  // namespace zorv

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zorv {

struct TOpenSslLibraries {
  std::string crypto;
  std::string ssl;
};

// Makes OpenSSL ready for use, with the installation's configuration file. Call it before anything else here.
TOpenSslLibraries LoadOpenSsl(const std::string& base_dir);

// Each system's own half of LoadOpenSsl: on Linux the libraries are the system's, and already linked.
TOpenSslLibraries BindOpenSslLibraries(const std::string& base_dir);
// Whether the installation always holds the "openssl.cnf" of its base directory.
extern const bool kInstallationShipsOpenSslConf;

// "<action>: <OpenSSL's reasons>". It empties this thread's error queue, which Python's ssl shares.
class EOpenSslError : public EError {
 public:
  explicit EOpenSslError(std::string_view action);
};

// Passes on a positive result or a pointer, and raises EOpenSslError for anything else.
inline int CheckOpenSsl(int result, std::string_view action) {
  if (result <= 0) throw EOpenSslError(action);
  return result;
}
template <class T>
T* CheckOpenSsl(T* result, std::string_view action) {
  if (!result) throw EOpenSslError(action);
  return result;
}

// A size as the int that OpenSSL takes; raises for one that does not fit.
int OpenSslSize(size_t size);

}  // namespace zorv

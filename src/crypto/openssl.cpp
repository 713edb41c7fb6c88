#include "crypto/openssl.h"

#include <openssl/err.h>

#include "platform/files.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

std::string TakeErrorTexts() {
  TStrings texts;
  while (const unsigned long code = ERR_get_error()) {
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    texts.emplace_back(text);
  }
  return texts.empty() ? "" : ": " + StrJoin(texts, "; ");
}

}  // namespace

TOpenSslLibraries LoadOpenSsl(const std::string& base_dir) {
  // Child programs inherit the name. The DLL's installation ships the file; a Linux base directory such as
  // /usr has none, and naming it anyway would break the openssl that children run.
  if (const std::string configuration = JoinPath({base_dir, "openssl.cnf"});
      kInstallationShipsOpenSslConf || FileExists(configuration)) {
    SetEnvironment("OPENSSL_CONF", configuration);
  }
  return BindOpenSslLibraries(base_dir);
}

EOpenSslError::EOpenSslError(std::string_view action) : EError(std::string(action) + TakeErrorTexts()) {}

int OpenSslSize(size_t size) {
  if (!std::in_range<int>(size)) throw EError("Data is too large");
  return static_cast<int>(size);
}

}  // namespace zorv

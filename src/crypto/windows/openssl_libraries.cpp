#include "crypto/openssl.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/shared_library.h"

namespace zorv {

const bool kInstallationShipsOpenSslConf = true;

// The imports are delay-loaded. They bind by file name, and so to the libraries that are loaded here.
TOpenSslLibraries BindOpenSslLibraries(const std::string& base_dir) {
  std::string folder = GetEnvironment("ZORV_LIBCRYPTO_BASE_DIR").value_or("");
  if (folder.empty()) folder = JoinPath({base_dir, "DLLs"});
  TOpenSslLibraries paths{JoinPath({folder, "libcrypto-3.dll"}), JoinPath({folder, "libssl-3.dll"})};
  const auto provides = [](const std::string& path, const char* function) {
    try {
      return TSharedLibrary(path).Find<void()>(function) != nullptr;
    } catch (const EError&) {
      return false;
    }
  };
  if (!provides(paths.crypto, "EVP_MD_fetch") || !provides(paths.ssl, "SSL_CTX_new_ex")) {
    throw EError("Unable to load OpenSSL from " + paths.crypto);
  }
  return paths;
}

}  // namespace zorv

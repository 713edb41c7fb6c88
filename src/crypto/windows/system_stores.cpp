#include "platform/windows/win32.h"

#include <wincrypt.h>

#include "base/errors.h"
#include "base/owners.h"
#include "crypto/ca_bundle.h"

namespace zorv {
namespace {

void CloseStore(HCERTSTORE store) { CertCloseStore(store, 0); }

std::string PemOf(const CERT_CONTEXT& certificate) {
  DWORD size = 0;
  const auto encode = [&](char* out) {
    if (!CryptBinaryToStringA(certificate.pbCertEncoded, certificate.cbCertEncoded, CRYPT_STRING_BASE64HEADER,
                              out, &size)) {
      throw EError("CryptBinaryToString");
    }
  };
  encode(nullptr);
  std::string text(size, '\0');
  encode(text.data());
  text.resize(size);
  return text;
}

}  // namespace

std::string SystemStoreToPem(const std::string& store_name) {
  const TOwnedHandle<HCERTSTORE, CloseStore> store(CertOpenSystemStoreA(0, store_name.c_str()));
  if (!store) return "";
  // Each step of the enumeration releases the certificate before it.
  const CERT_CONTEXT* certificate = nullptr;
  const TScopeExit release([&] { CertFreeCertificateContext(certificate); });
  std::string text;
  while ((certificate = CertEnumCertificatesInStore(store.Get(), certificate))) text += PemOf(*certificate);
  return text;
}

}  // namespace zorv

#include "platform/windows/win32.h"

#include <wincrypt.h>

#include "base/bytes.h"
#include "crypto/data_protection.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

DATA_BLOB BlobOver(std::string_view bytes) {
  return {static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(UnsignedData(bytes.empty() ? "" : bytes))};
}

// Both directions take the same arguments.
template <class Call>
std::string Transform(Call call, std::string_view input, std::string_view secret, const char* failure) {
  DATA_BLOB in = BlobOver(input);
  DATA_BLOB entropy = BlobOver(secret);
  DATA_BLOB out{};
  if (!call(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    throw ESystemError(failure);
  }
  const TLocalMemory<BYTE> owner(out.pbData);
  std::string result(ViewOfBytes(out.pbData, out.cbData));
  SecureZeroMemory(out.pbData, out.cbData);
  return result;
}

}  // namespace

std::string ProtectForCurrentUser(std::string_view clear, std::string_view application_secret) {
  return Transform(CryptProtectData, clear, application_secret, "Unable to protect data");
}

TSecret UnprotectForCurrentUser(std::string_view data, std::string_view application_secret) {
  return TSecret(Transform(CryptUnprotectData, data, application_secret, "Unable to read protected data"));
}

}  // namespace zorv

#include "crypto/aes.h"
#include "module/functions.h"

namespace zorv::py {
namespace {

using TOperation = std::string (TAesCbc::*)(std::string_view, TAesCbc::TVector) const;

PyRef WithPassword(const TArguments& call, TOperation operation,
                   TArguments::TFormat<TBuffer, TBuffer, TBuffer, std::string, int> format) {
  TBuffer data, password, iv;
  TKeyDerivation derivation;
  call.Parse(format, {"data", "key", "iv", "salt", "round"}, data, password, iv, derivation.salt,
             derivation.rounds);
  return BytesToPy(
      (TAesCbc(DeriveAesKey(password.Bytes(), derivation)).*operation)(data.Bytes(), iv.IfGiven()));
}

PyRef WithKey(const TArguments& call, TOperation operation,
              TArguments::TFormat<TBuffer, TBuffer, TBuffer> format) {
  TBuffer data, key, iv;
  call.Parse(format, {"data", "key", "iv"}, data, key, iv);
  return BytesToPy((TAesCbc(TSecret(key.Bytes())).*operation)(data.Bytes(), iv.IfGiven()));
}

}  // namespace

PyRef EncryptAesPkcs7(const TArguments& call) {
  return WithPassword(
      call, &TAesCbc::EncryptPkcs7,
      "s*s*|s*zi:encrypt_aes_pkcs7(data, key: bytes, iv: bytes=None, salt: str=\"qelm\", round:int=10000) -> "
      "bytes\r\n encrypt data with AES CBC algorithm and Pkcs#7 message padding");
}

PyRef DecryptAesPkcs7(const TArguments& call) {
  return WithPassword(
      call, &TAesCbc::DecryptPkcs7,
      "s*s*|s*zi:decrypt_aes_pkcs7(data, key: bytes, iv: bytes=None, salt: str=\"qelm\", round:int=10000) -> "
      "bytes\r\n decrypt data with AES CBC algorithm and Pkcs#7 message padding");
}

PyRef EncryptAesCbc(const TArguments& call) {
  return WithKey(call, &TAesCbc::EncryptCts,
                 "s*s*|s*:encrypt_aes_cbc(data, key: bytes, iv: bytes=None) -> bytes\r\n encrypt data with "
                 "AES CBC CTS algorithm");
}

PyRef DecryptAesCbc(const TArguments& call) {
  return WithKey(call, &TAesCbc::DecryptCts,
                 "s*s*|s*:decrypt_aes_cbc(data, key: bytes, iv: bytes=None) -> bytes\r\n decrypt data with "
                 "AES CBC CTS algorithm");
}

}  // namespace zorv::py

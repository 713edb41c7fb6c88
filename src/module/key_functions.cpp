#include "base/encoding.h"
#include "crypto/ca_bundle.h"
#include "crypto/code_signing.h"
#include "crypto/password_rules.h"
#include "crypto/private_key.h"
#include "crypto/signature_checker.h"
#include "module/functions.h"

namespace zorv::py {
namespace {

// The RSA functions answer bad arguments with a ValueError of their own.
template <class... Variables>
void ParseOrExplain(const TArguments& call, const char* expected, TArguments::TFormat<Variables...> format,
                    Variables&... variables) {
  try {
    call.Parse(format, variables...);
  } catch (const EPendingException&) {
    throw EValueError(std::string("Bad arguments. Must be ") + expected);
  }
}

TSecret PasswordFromPy(PyObject* object) {
  if (PyBytes_Check(object)) return TSecret(BytesFromPy(object));
  if (PyUnicode_Check(object) || object == Py_None) return TSecret(StringFromPy(object));
  throw EError("Bad type for password. Must be bytes or str");
}

}  // namespace

PyRef RsaSign(const TArguments& call) {
  TBuffer pem, password, data;
  ParseOrExplain(
      call, "rsakeyPEM, password, data: bytes -> bytes",
      "s*s*s*:rsa_sign(rsakeypem: bytes, password:bytes, data: bytes)->bytes\r\nreturn base64encoded "
      "sha256 RSA signature of data",
      pem, password, data);
  try {
    const TRSAPrivateKey key(pem.Bytes(), TSecret(UpToZero(password.Bytes())));
    return BytesToPy(ToBase64(key.SignData(data.Bytes())));
  } catch (const EError&) {
    throw EValueError("Unable to sign data. Check key and password");
  }
}

PyRef RsaVerify(const TArguments& call) {
  TBuffer data, signature, pem;
  ParseOrExplain(call, "data, signature,certPEM: bytes -> bool",
                 "s*s*s*:rsa_verify(data: bytes, signature: bytes, certpem:bytes)->bool\r\nVerify a base64 "
                 "encoded signature against data and public key in X509 certificate",
                 data, signature, pem);
  return BooleanToPy(RsaVerifyWithCertificate(pem.Bytes(), signature.Bytes(), data.Bytes()));
}

PyRef RsaDecrypt(const TArguments& call) {
  TBuffer data, pem;
  PyObject* password = Py_None;
  ParseOrExplain(
      call, "data, rsakeyPEM, pass: bytes -> bytes",
      "s*s*|O:rsa_decrypt(data: bytes, rsakeypem: bytes, password:bytes=None)->bytes\r\nDecrypt data "
      "with  private key and returns clear text data",
      data, pem, password);
  const TSecret clear(TRSAPrivateKey(pem.Bytes(), PasswordFromPy(password)).Decrypt(data.Bytes()));
  return BytesToPy(clear.Reveal());
}

PyRef RsaEncrypt(const TArguments& call) {
  TBuffer data, pem;
  ParseOrExplain(
      call, "data, x509certPEM: bytes -> bytes",
      "s*s*:rsa_encrypt(data: bytes, certpem:bytes)->bytes\r\nReturns encrypted data with public key "
      "in X509 certificate",
      data, pem);
  return BytesToPy(TX509Certificate(pem.Bytes()).Encrypt(data.Bytes()));
}

PyRef X509Fingerprint(const TArguments& call) {
  TBuffer pem;
  std::string digest = "sha1";
  call.Parse(
      "s*|s:x509_fingerprint(pem:bytes, md:str=\"sha1\") -> str\r\n  Returns hex encoded X509 certificate "
      "fingerprint for message digest md (sha1, sha256)",
      {"pem", "md"}, pem, digest);
  const TX509Certificate certificate(pem.Bytes());
  if (digest != "sha1" && digest != "sha256") throw EError("Bad algo:" + digest);
  return StringToPy(certificate.Fingerprint(digest == "sha1" ? THashKind::Sha1 : THashKind::Sha256));
}

PyRef CheckPasswordComplexity(const TArguments& call) {
  TSecret password;
  bool complex = false;
  call.Parse("sp:check_password_complexity(password: str, complex: boolean) -> boolean",
             {"password", "complex"}, password, complex);
  const std::optional<std::string> fault = FindPasswordFault(password.Reveal(), complex);
  return fault ? StringToPy(*fault) : None();
}

PyRef GetCodeSigningHyxPem(const TArguments&) { return BytesToPy(GetCodeSigningCertificatePem()); }

PyRef GetSystemCabundlePath(const TArguments&) { return StringToPy(GetSystemCABundlePath()); }

}  // namespace zorv::py

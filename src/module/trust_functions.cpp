#include "module/functions.h"
#include "sysinfo/authenticode.h"
#include "sysinfo/error_names.h"

namespace zorv::py {

PyRef CheckExeSigningCertificate(const TArguments& call) {
  std::string path;
  call.Parse("s:check_exe_signing_certificate(exe_filename: str) -> tuple(str,str)", {"exe_filename"}, path);
  const TSignatureVerdict verdict = zorv::CheckExeSigningCertificate(path);
  if (verdict.status != 0) throw EError(WindowsErrorCodeToName(verdict.status));
  return MakeTuple(verdict.signer.name, verdict.signer.thumbprint);
}

PyRef CheckMsiSignature(const TArguments& call) {
  std::string path;
  call.Parse("s:check_msi_signature(msi_filename: str) -> tuple(str,str)", {"msi_filename"}, path);
  const TCodeSigner signer = zorv::CheckMsiSignature(path);
  return MakeTuple(signer.name, signer.thumbprint);
}

}  // namespace zorv::py

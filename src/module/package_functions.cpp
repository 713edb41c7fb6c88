#include "module/functions.h"
#include "packages/package/signing.h"
#include "python/interpreter_lock.h"

namespace zorv::py {

PyRef SignPackage(const TArguments& call) {
  std::string path, certificate_path, key_path;
  TSecret password;
  bool keep_date = false;
  PyObject* files = nullptr;
  PyObject* masks = nullptr;
  call.Parse(
      "ssss|pOO:sign_package(package_filename,certificate_path,private_key_path,keypassword,"
      "keep_signature_date,excludes_full,excludes) -> str",
      {"package_filename", "certificate_path", "private_key_path", "keypassword", "keep_signature_date",
       "excludes_full", "excludes"},
      path, certificate_path, key_path, password, keep_date, files, masks);
  TExclusions excluded;
  if (!IsAbsent(files)) excluded.files = StringArrayFromPy(files);
  if (!IsAbsent(masks)) excluded.masks = StringArrayFromPy(masks);
  return StringToPy(WithoutInterpreterLock([&] {
    const TZorvSigner signer = LoadPackageSigner(certificate_path, key_path, password);
    return SignPackageAt(path, signer, {.keep_signature_date = keep_date, .excluded = excluded});
  }));
}

}  // namespace zorv::py

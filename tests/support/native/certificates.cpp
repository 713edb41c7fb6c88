/*
 * Resolves names against ZORV_CERTIFICATES as absolute paths, which hold even for a process
 * started in another folder.
 */
#include "native/certificates.h"

#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {

std::string CertificatePath(std::string_view name) {
  return AbsolutePath(JoinPath({ZORV_CERTIFICATES, name}));
}

std::string CertificateData(std::string_view name) { return FileToString(CertificatePath(name)); }

}  // namespace zorv

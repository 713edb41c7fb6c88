#include "clients/server/temp_certificate.h"

#include "base/format.h"
#include "common/temp_files.h"
#include "crypto/issuing.h"
#include "crypto/random.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr size_t kKeyPasswordLength = 24;

void WriteTempFile(const std::string& path, std::string_view content) {
  if (path.empty()) throw EZorvException("There is no private temporary folder for the client certificate");
  RegisterTempFileForCleanup(path);
  StringToFile(path, content, TAccess::OwnerOnly);
}

}  // namespace

TTempCertificate::TTempCertificate(IZorvSession& session, std::string_view application,
                                   std::string_view server_url, std::string user)
    : session_(session), user_(std::move(user)) {
  const std::string identity = Format("%#%#%#%", HostProcessId(), application, server_url, user_);
  if (const std::string folder = GetZorvTempDir(); !folder.empty()) {
    base_path_ = JoinPath({folder, "tc-" + HexDigest(THashKind::Md5, identity)});
  }
}

std::string TTempCertificate::MakeTempClientCsr() const {
  Remove();
  const TSecret password(RandomPassword(kKeyPasswordLength));
  const TRSAPrivateKey key = TRSAPrivateKey::Generate();
  WriteTempFile(KeyPath(), key.ToPem(password).Reveal());
  session_.SetPassword(CertificatePath(), password);
  return MakeClientCertificateRequest(key, user_);
}

void TTempCertificate::TakeKeyOf(const TTempCertificate& other) const {
  if (other.base_path_ == base_path_) return;
  RegisterTempFileForCleanup(KeyPath());
  RenameReplacing(other.KeyPath(), KeyPath());
  session_.SetPassword(CertificatePath(), session_.GetPassword(other.CertificatePath()).value_or(TSecret()));
  other.Remove();
}

void TTempCertificate::StoreCertificate(std::string_view pem) const { WriteTempFile(CertificatePath(), pem); }

void TTempCertificate::Remove() const {
  RemoveFile(CertificatePath());
  RemoveFile(KeyPath());
  session_.RemovePassword(CertificatePath());
}

}  // namespace zorv

#pragma once

#include <string>
#include <string_view>

#include "download/http/http_context.h"

namespace zorv {

// The client certificate that a server issues at login, and its key: two files that are named after the
// process, the application, the server and the user. Only the session knows the key's password.
class TTempCertificate {
 public:
  TTempCertificate(IZorvSession& session, std::string_view application, std::string_view server_url,
                   std::string user);

  // Both are empty when there is no private temporary folder.
  std::string CertificatePath() const { return PathWith(".crt"); }
  std::string KeyPath() const { return PathWith(".pem"); }

  // Starts over with a new key, and gives the request for its certificate.
  std::string MakeTempClientCsr() const;
  // For a certificate that was issued under another name than it was asked for.
  void TakeKeyOf(const TTempCertificate& other) const;
  void StoreCertificate(std::string_view pem) const;
  void Remove() const;

 private:
  std::string PathWith(const char* extension) const {
    return base_path_.empty() ? "" : base_path_ + extension;
  }

  IZorvSession& session_;
  std::string user_;
  std::string base_path_;
};

}  // namespace zorv

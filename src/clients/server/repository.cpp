#include "clients/server/server.h"
#include "packages/repo/repo.h"
#include "platform/paths.h"

namespace zorv {

std::shared_ptr<TZorvRepo> TZorvServer::GetRepo() {
  const std::lock_guard lock(request_lock_);
  if (!repo_) {
    auto repo = std::make_shared<TZorvRepo>();
    repo->SetSession(session_);
    if (!ini_file_name_.empty()) repo->LoadFromIni(ini_file_name_, ini_section_);
    const std::optional<TUri> uri = TUri::Parse(settings_.url);
    if (repo->GetRepoURL().empty() && uri && uri->address != "zorv") {
      repo->Configure([&](TRepoSettings& settings) { settings.repo_url = JoinUrl({settings_.url, "zorv"}); });
    }
    repo_ = std::move(repo);
  }
  repo_->Configure([&](TRepoSettings& settings) {
    settings.client_certificate = GetClientCertificatePath();
    settings.client_private_key = GetClientPrivateKeyPath();
  });
  return repo_;
}

}  // namespace zorv

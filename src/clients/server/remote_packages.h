// The packages that the management server holds.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "clients/server/uploads.h"
#include "crypto/signature_checker.h"
#include "packages/package/package.h"

namespace zorv {

TServerOutcome DeletePackages(TZorvServer& server, const TJson& request);
TServerOutcome DeletePackagesByUuid(TZorvServer& server, const TStrings& uuids);

// The archive of a host's package, or else of the package with that UUID without its payload. Raises for an
// error status.
std::string DownloadHostPackage(TZorvServer& server, std::string_view name, bool is_host);

struct TRemoteEdit {
  // False gives up, with that message. Without one, the build number goes up.
  std::function<bool(TZorvPackage& package, std::string& message)> edit;
  std::string setup_script;  // those that are not empty replace the package's
  std::string update_script;
  bool ignore_missing_files = true;  // the payload, which the server keeps
};

// Changes a package's control without moving its payload: fetches the rest, checks and edits it, signs it
// again and has the server merge it. `package` receives the new control.
TServerOutcome ProcessRemotePackageControl(TZorvServer& server, const std::string& uuid,
                                           const TZorvSigner& signer, const TZorvSignatureChecker& checker,
                                           TZorvPackage& package, const TRemoteEdit& options = {});

}  // namespace zorv

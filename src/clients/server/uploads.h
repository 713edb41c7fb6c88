// Files on their way to the management server, shown on the default progress notification.
#pragma once

#include <string>

#include "clients/server/server.h"

namespace zorv {

// What the server made of a request. Operations that give one raise nothing.
struct TServerOutcome {
  explicit operator bool() const { return success; }

  bool success = false;
  std::string message;
  std::string result;
};

// The outcome of the operation, or else the message of its error in that format.
TServerOutcome OutcomeOf(const std::function<TServerOutcome()>& operation,
                         std::string_view error_format = "%s");

// One multipart form; a file without a field name gets "<name>-<index>". Raises for an error status.
TJson UploadFiles(TZorvServer& server, std::string action, TQuery query, const TStrings& paths,
                  const TStrings& field_names = {});

// The result is the package's file name on the server.
TServerOutcome UploadPackages(TZorvServer& server, const std::string& path);
TServerOutcome UploadPackageFiles(TZorvServer& server, const TStrings& paths);
// Without a hash, it is the file's SHA-256. The result is the server's, which is the hash that it keeps.
TServerOutcome UploadFile(TZorvServer& server, const std::string& path, std::string hash = {});
// Has the server put the payload of the package with that UUID back into this one.
TServerOutcome MergeStrippedPackage(TZorvServer& server, std::string_view old_uuid, const std::string& path);

}  // namespace zorv

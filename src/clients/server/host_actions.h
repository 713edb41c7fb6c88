// Actions on managed hosts, and the server's records of them.
#pragma once

#include <span>
#include <string>

#include "clients/server/server.h"

namespace zorv {

struct THostAction {
  std::string action;
  TStrings hosts;  // their UUIDs
  TJsonObject arguments;
  bool force = false;
  bool notify_server = false;
  std::string success_text;
  std::string error_format = "%s";
};

struct THostActionResult {
  std::string message;  // empty when there was no host
  TJson answer;
};

// Sends one signed document for each host. Never raises: every failure, also no signer, ends in the message.
THostActionResult TriggerHostAction(TZorvServer& server, const THostAction& action,
                                    const TZorvSigner* signer);

class ENotImplemented : public EError {
 public:
  using EError::EError;
};

// A set is an array or an object of records; an edited one has "_edited": true.
bool HasEditedRecords(std::span<const TJson> record_sets);
// The server takes no edited records, so there must be none: else it raises ENotImplemented.
bool SOApplyUpdates(std::span<const TJson> record_sets);

}  // namespace zorv

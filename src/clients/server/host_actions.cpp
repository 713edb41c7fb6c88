#include "clients/server/host_actions.h"

#include "base/format.h"
#include "base/unicode.h"
#include "clients/server/json_requests.h"
#include "common/settings.h"

namespace zorv {
namespace {

constexpr size_t kMaxMessageLength = 250;

TJsonArray SignedDocuments(const THostAction& action, const TZorvSigner& signer) {
  TJsonArray documents;
  for (const std::string& host : action.hosts) {
    if (host.empty()) continue;
    TJsonObject document{{"action", action.action},
                         {"uuid", host},
                         {"notify_server", action.notify_server},
                         {"force", action.force}};
    for (const auto& [name, value] : action.arguments) document.Set(name, value);
    signer.SignDocument(document);
    documents.emplace_back(std::move(document));
  }
  return documents;
}

std::string MessageOf(const TJson& answer, const THostAction& action) {
  if (answer.IsNull()) return "Unknown error. Trigger action returned no result.";
  const std::string message = answer["msg"].AsText();
  if (!answer.Members().Has("success")) throw EError(message);
  if (!message.empty()) return std::string(FirstCodePoints(message, kMaxMessageLength));
  if (!SaysSuccess(answer)) throw EError(message);
  return action.success_text;
}

// The caller's format may hold other "%" signs than its "%s": those that printf cannot read stay as written.
std::string FailureMessage(std::string_view format, std::string_view reason) {
  try {
    return Sprintf(format, reason);
  } catch (const std::exception&) {
    const size_t at = format.find("%s");
    if (at == format.npos) return std::string(format);
    return std::string(format.substr(0, at)).append(reason).append(format.substr(at + 2));
  }
}

bool IsEdited(const TJson& record) { return record["_edited"].AsBoolean().value_or(false); }

}  // namespace

THostActionResult TriggerHostAction(TZorvServer& server, const THostAction& action,
                                    const TZorvSigner* signer) {
  if (!signer) return {"Error: Unable to get private key to sign the actions"};
  THostActionResult result;
  try {
    TJsonArray documents = SignedDocuments(action, *signer);
    if (documents.empty()) return result;
    result.answer = JsonPostSO(server, "api/v3/trigger_host_action",
                               {{"timeout", ZorvSettings().zorvservice_timeout}}, std::move(documents));
    result.message = MessageOf(result.answer, action);
  } catch (const std::exception& error) {
    result.message = FailureMessage(action.error_format, error.what());
  }
  return result;
}

bool HasEditedRecords(std::span<const TJson> record_sets) {
  return std::ranges::any_of(record_sets, [](const TJson& set) {
    return std::ranges::any_of(set.Items(), IsEdited) ||
           std::ranges::any_of(set.Members(), IsEdited, &TJsonMember::value);
  });
}

bool SOApplyUpdates(std::span<const TJson> record_sets) {
  if (HasEditedRecords(record_sets)) throw ENotImplemented("SOApplyUpdates");
  return true;
}

}  // namespace zorv

#include "winupdate/records.h"

#include "base/format.h"
#include "net/uri.h"
#include "winupdate/error_texts.h"

namespace zorv {
namespace {

constexpr std::string_view kRebootBehaviours[] = {"Never Reboots", "Always Requires Reboot",
                                                  "Can Request Reboot"};
constexpr std::string_view kImpacts[] = {"Normal", "Minor", "Requires exclusive handling"};
constexpr std::string_view kOperations[] = {"0", "Installation", "Uninstallation"};
constexpr std::string_view kResultCodes[] = {"Not Started",           "In Progress", "Succeeded",
                                             "Succeeded With Errors", "Failed",      "Aborted"};

// Its URLs work for a short time only.
constexpr std::string_view kDeniedHost = "tlu.dl.delivery.mp.microsoft.com";
constexpr std::string_view kFileTypes[] = {".exe", ".cab", ".msu", ".psf", ".wim", ".msi", ".esd"};
constexpr std::string_view kUpdateDomains[] = {".windowsupdate.com", ".update.microsoft.com",
                                               ".windowsupdate.microsoft.com", ".download.microsoft.com",
                                               ".delivery.mp.microsoft.com"};

// A number without a label stays the number.
TJson Label(int32_t number, std::span<const std::string_view> labels) {
  return number >= 0 && number < std::ssize(labels) ? TJson(labels[number]) : TJson(number);
}

std::string KeyOf(const TAgentValue& identity) {
  return Format("%_%", identity.Text("UpdateID"), identity.Integer("RevisionNumber"));
}

std::string DateText(TDateTime date) { return date.IsInCalendar() ? date.IsoText() : ""; }

std::string FirstCategory(const TAgentValue& update, std::string_view type) {
  const TStrings names = CategoryNames(update, type);
  return names.empty() ? "" : names.front();
}

void AddBehaviours(TJsonObject& record, const TAgentValue& update) {
  const auto label = [](const TAgentValue& behaviour, const char* name,
                        std::span<const std::string_view> labels) {
    return behaviour.IsObject() ? Label(behaviour.Integer(name), labels) : TJson();
  };
  const TAgentValue installation = update.Call("InstallationBehavior");
  const auto flag = [&](const char* name) {
    return installation.IsObject() ? TJson(installation.Flag(name)) : TJson();
  };
  record.Set("reboot_behaviour", label(installation, "RebootBehavior", kRebootBehaviours));
  record.Set("installation_impact", label(installation, "Impact", kImpacts));
  record.Set("can_request_user_input", flag("CanRequestUserInput"));
  record.Set("requires_network_connectivity", flag("RequiresNetworkConnectivity"));
  record.Set("uninstallation_impact", label(update.Call("UninstallationBehavior"), "Impact", kImpacts));
}

}  // namespace

std::string UpdateId(const TAgentValue& update) { return update.Call("Identity").Text("UpdateID"); }

std::string UpdateKey(const TAgentValue& update) { return KeyOf(update.Call("Identity")); }

bool IsListed(const TAgentValue& update, const TStrings& update_ids) {
  const std::string id = UpdateId(update);
  return std::ranges::any_of(update_ids, [&](const std::string& text) { return text.starts_with(id); });
}

TStrings CategoryNames(const TAgentValue& update, std::string_view type) {
  TStrings names;
  for (const TAgentValue& category : update.Call("Categories").Items()) {
    if (category.Text("Type") == type) names.push_back(category.Text("Name"));
  }
  return names;
}

TJsonObject UpdateToDoc(const TAgentValue& update, const std::optional<TStrings>& download_urls) {
  const auto size = [&](const char* name) {
    return static_cast<uint64_t>(update.Scalar(name).AsInteger().value_or(0));
  };
  TJsonObject record{{"update_id", UpdateKey(update)},
                     {"languages", update.Texts("Languages")},
                     {"title", update.Text("Title")},
                     {"update_type", update.Integer("Type")},
                     {"kbids", update.Texts("KBArticleIDs")},
                     {"severity", update.Text("MsrcSeverity")},
                     {"changetime", DateText(update.Date("LastDeploymentChangeTime"))},
                     {"product", FirstCategory(update, "Product")},
                     {"classification", FirstCategory(update, "UpdateClassification")},
                     {"min_download_size", size("MinDownloadSize")},
                     {"max_download_size", size("MaxDownloadSize")},
                     {"superseded_update_ids", update.Texts("SupersededUpdateIDs")},
                     {"security_bulletin_ids", update.Texts("SecurityBulletinIDs")},
                     {"cve_ids", update.Texts("CveIDs")},
                     {"is_mandatory", update.Flag("IsMandatory")},
                     {"is_beta", update.Flag("IsBeta")},
                     {"is_uninstallable", update.Flag("IsUninstallable")},
                     {"uninstallation_notes", update.Text("UninstallationNotes")},
                     {"support_url", update.Text("SupportUrl")},
                     {"release_notes", update.Text("ReleaseNotes")}};
  if (download_urls) record.Set("download_urls", *download_urls);
  AddBehaviours(record, update);
  return record;
}

TJsonObject HistoryEntryToDoc(const TAgentValue& entry) {
  TStrings categories;
  for (const TAgentValue& category : entry.Call("Categories").Items())
    categories.push_back(category.Text("Name"));
  const int32_t operation = entry.Integer("Operation"), result = entry.Integer("HResult");
  return {{"operation", operation},
          {"operation_label", Label(operation, kOperations).AsText()},
          {"update_id", KeyOf(entry.Call("UpdateIdentity"))},
          {"date", DateText(entry.Date("Date"))},
          {"title", entry.Text("Title")},
          {"result_code", ResultCodeText(entry.Integer("ResultCode"))},
          {"error_code", Format("0x% %", HexCode(result), WuaErrorText(result))},
          {"application_id", entry.Text("ClientApplicationID")},
          {"description", entry.Text("Description")},
          {"categories", categories}};
}

std::string ResultCodeText(int32_t code) { return Label(code, kResultCodes).AsText(); }

bool IsAllowedDownloadUrl(std::string_view url) {
  const std::optional<TUri> uri = TUri::Parse(url);
  if (!uri) return false;
  const std::string host = "." + uri->host;
  const auto ends_in = [](std::string_view text, std::span<const std::string_view> endings) {
    return std::ranges::any_of(endings, [&](std::string_view ending) { return text.ends_with(ending); });
  };
  if (host.ends_with(Format(".%", kDeniedHost))) return false;
  return ends_in(url, kFileTypes) || ends_in(host, kUpdateDomains);
}

}  // namespace zorv

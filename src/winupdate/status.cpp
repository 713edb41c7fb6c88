#include "platform/reboots.h"
#include "winupdate/client.h"

namespace zorv {

TJson TZorvWUA::Stored(std::string_view name) { return LocalDB()->GetParam(Format("zorvwua.%", name)); }

// A store waits several seconds for another connection's lock. Once one has given up during a run, the run's
// further stores, its error handlers' among them, fail at once with the same error.
void TZorvWUA::Store(std::string_view name, const TJson& value) {
  if (run_database_failure_) throw EError(*run_database_failure_);
  try {
    LocalDB()->SetParamVariant(Format("zorvwua.%", name), value);
  } catch (const ESqliteError& error) {
    const std::string failure = Format("Unable to write to the database %: %", DBPath(), error.what());
    if (runs_ > 0) run_database_failure_ = failure;
    throw EError(failure);
  }
}

void TZorvWUA::StoreError(const TJson& message, std::string_view status) {
  Store("status", status);
  Store("error_msg", message);
}

bool TZorvWUA::NotePendingReboot(std::string_view status) {
  if (status != "PENDING_UPDATES" || !host_->IsRebootPending()) return false;
  Store("status", "PENDING_REBOOT");
  Store("last_need_reboot_bootup_time", GetBootTimeUtcMs());
  return true;
}

TJsonObject TZorvWUA::GetStoredStatus() {
  std::string status = Stored("status").AsText();
  if (status == "PENDING_REBOOT" && !host_->IsRebootPending()) {
    status = "NEED_SCAN";
    Store("status", status);
  }
  if (NotePendingReboot(status)) status = "PENDING_REBOOT";
  TJsonObject result{{"status", status}, {"enabled", enabled}};
  for (const char* name :
       {"wsusscn2cab_date", "last_scan_date", "last_scan_service", "last_scan_duration", "last_install_batch",
        "last_install_date", "last_install_result", "last_install_reboot_required",
        "last_need_reboot_bootup_time", "missing_downloads", "rules_packages"}) {
    result.Set(name, Stored(name));
  }
  result.Set("settings", Params().AsJson());
  result.Set("last_error", Stored("error_msg"));
  return result;
}

TJsonObject TZorvWUA::SummaryStatus() {
  TJsonObject result = GetStoredStatus();
  std::map<std::string, int> counts;
  for (const TJson& update : GetStoredUpdatesLocalStatus()) {
    if (!update.IsObject() && !update.IsArray()) throw EError("UpdateLocalStatus has invalid shape");
    ++counts[ToUpper(update["status"].AsText())];
  }
  std::string status = result["status"].AsText();
  if (counts["PENDING"] > 0) status += Format(", % pending", counts["PENDING"]);
  if (counts["DISCARDED"] > 0) status += Format(", % discarded", counts["DISCARDED"]);
  result.Set("status", status);
  result.Set("installed", counts["OK"]);
  result.Set("pending", counts["PENDING"]);
  result.Set("discarded", counts["DISCARDED"]);
  return result;
}

TJsonObject TZorvWUA::GetStoredRules() {
  TZorvWUARules rules;
  rules.LoadFromDB(*LocalDB());
  TZorvWUAParams params;
  params.LoadFromDB(*LocalDB());
  return {{"windows_updates_rules", rules.AsJson()}, {"params", params.AsJson()}};
}

bool TZorvWUA::CheckRescanNeeded() {
  const TRunScope run(*this);
  const bool needed = Params().IsOffline() && WsusScanCabNeedsRefresh();
  if (needed) Store("status", "NEED_SCAN");
  if (host_->IsRebootPending()) Store("status", "PENDING_REBOOT");
  return needed;
}

}  // namespace zorv

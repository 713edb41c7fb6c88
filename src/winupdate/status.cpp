#include "platform/reboots.h"
#include "winupdate/client.h"

namespace zorv {

TJson TStatusStore::Stored(std::string_view name) { return database_->GetParam(Format("zorvwua.%", name)); }

// A store waits several seconds for another connection's lock.
void TStatusStore::Store(std::string_view name, const TJson& value) {
  if (failure_) throw EError(*failure_);
  try {
    database_->SetParamVariant(Format("zorvwua.%", name), value);
  } catch (const ESqliteError& error) {
    failure_ = Format("Unable to write to the database %: %", path_, error.what());
    throw EError(*failure_);
  }
}

void TStatusStore::StoreError(const TJson& message, std::string_view status) {
  Store("status", status);
  Store("error_msg", message);
}

bool TZorvWUA::NotePendingReboot(TStatusStore& db, std::string_view status) {
  if (status != "PENDING_UPDATES" || !host_->IsRebootPending()) return false;
  db.Store("status", "PENDING_REBOOT");
  db.Store("last_need_reboot_bootup_time", GetBootTimeUtcMs());
  return true;
}

TJsonObject TZorvWUA::GetStoredStatus() {
  TStatusStore db = Status();
  std::string status = db.Stored("status").AsText();
  if (status == "PENDING_REBOOT" && !host_->IsRebootPending()) {
    status = "NEED_SCAN";
    db.Store("status", status);
  }
  if (NotePendingReboot(db, status)) status = "PENDING_REBOOT";
  TJsonObject result{{"status", status}, {"enabled", enabled_}};
  for (const char* name :
       {"wsusscn2cab_date", "last_scan_date", "last_scan_service", "last_scan_duration", "last_install_batch",
        "last_install_date", "last_install_result", "last_install_reboot_required",
        "last_need_reboot_bootup_time", "missing_downloads", "rules_packages"}) {
    result.Set(name, db.Stored(name));
  }
  result.Set("settings", Params().AsJson());
  result.Set("last_error", db.Stored("error_msg"));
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
  const std::shared_ptr<TZorvLocalDB> database = LocalDB();
  TZorvWUARules rules;
  rules.LoadFromDB(*database);
  TZorvWUAParams params;
  params.LoadFromDB(*database);
  return {{"windows_updates_rules", rules.AsJson()}, {"params", params.AsJson()}};
}

bool TZorvWUA::CheckRescanNeeded() {
  return WithRun(TWithRules::kNo, [&](TWuaRun& run) {
    const bool needed = run.params.IsOffline() && CatalogueNeedsRefresh(run, WsusScanCabSource(run));
    if (needed) run.db.Store("status", "NEED_SCAN");
    if (host_->IsRebootPending()) run.db.Store("status", "PENDING_REBOOT");
    return needed;
  });
}

}  // namespace zorv

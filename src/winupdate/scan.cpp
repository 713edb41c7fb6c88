#include <set>

#include "net/uri.h"
#include "winupdate/client.h"
#include "winupdate/error_texts.h"
#include "winupdate/records.h"
#include "winupdate/supersedence.h"

namespace zorv {
namespace {

// Month first, else day first. A year that is left out is this one; a short one lies within fifty years.
std::optional<TDateTime> ReadHotfixDate(std::string text, IUpdateHost& host) {
  std::erase(text, ' ');
  std::ranges::replace(text, host.DateSeparator(), '/');
  const std::vector<std::string_view> parts = Split(text, "/");
  if (parts.size() < 2 || parts.size() > 3 || !std::ranges::all_of(parts, IsDigits)) return std::nullopt;
  const auto number = [&](size_t index) { return ParseInteger<int>(parts[index]).value_or(0); };
  const int this_year = host.Now().Calendar().year;
  int year = parts.size() == 3 ? number(2) : this_year;
  if (parts.size() == 3 && parts[2].size() <= 2) year += (this_year + 49 - year) / 100 * 100;
  const std::optional<TDateTime> date = TDateTime::FromCalendar({year, number(0), number(1)});
  return date ? date : TDateTime::FromCalendar({year, number(1), number(0)});
}

std::string InstallDate(const TAgentValue& update, const TJson& last_entry, const TJsonArray& hotfixes,
                        IUpdateHost& host) {
  if (last_entry["operation"] == TJson(1) && last_entry["result_code"] == TJson("Succeeded") &&
      last_entry.Members().Has("date")) {
    return last_entry["date"].AsText();
  }
  const TStrings numbers = update.Texts("KBArticleIDs");
  std::string install_date;
  for (const TJson& row : hotfixes) {
    if (!row.IsObject()) throw EError("Invalid WMI data shape");
    const std::string id = row["HotFixID"].AsText();
    if (!id.starts_with("KB") || !TextInList(id.substr(2), numbers)) continue;
    if (const auto date = ReadHotfixDate(row["InstalledOn"].AsText(), host)) install_date = date->IsoText();
  }
  return install_date;
}

TJsonObject SimpleList(std::span<const TScannedUpdate> updates, const TJsonArray& hotfixes) {
  TJsonObject list;
  for (const auto& [record, status] : updates) {
    const TJsonArray& numbers = record["kbids"].Items();
    if (status["installed"] == TJson(true) && !numbers.empty())
      list.Set(numbers.front().AsText(), record["title"]);
  }
  for (const TJson& row : hotfixes) {
    if (!row.IsObject()) throw EError("Invalid InstalledWindowsUpdates return");
    if (const std::string id = row["HotFixID"].AsText(); !list.Has(id)) list.Set(id, row["Description"]);
  }
  return list;
}

bool IsWebUrl(const std::string& url) {
  return url.starts_with("http") && Contains(url, "://") && TUri::Parse(url);
}

// What is superseded or discarded is hidden and not allowed, the rest shown, whether or not the client is
// enabled. Gives the statuses that were found.
std::set<std::string> HideUnwanted(const TAgentValues& updates, std::span<TScannedUpdate> scanned) {
  std::set<std::string> words;
  for (size_t i = 0; i < updates.size(); ++i) {
    TJsonObject& status = scanned[i].status;
    const std::string word = status["status"].AsText();
    const bool unwanted = word == "SUPERSEDED" || word == "DISCARDED";
    if (updates[i].Flag("IsHidden") != unwanted) updates[i].Put("IsHidden", unwanted);
    if (unwanted) status.Set("allowed", false);
    words.insert(word);
  }
  return words;
}

TJsonArray FirstStatusOfEach(std::span<const TScannedUpdate> scanned) {
  TJsonArray statuses;
  std::set<std::string> keys;
  for (const auto& [record, status] : scanned) {
    if (keys.insert(status["update_id"].AsText()).second) statuses.emplace_back(status);
  }
  return statuses;
}

}  // namespace

TScanCounters TZorvWUA::ApplyRules(TWuaRun& run, const TAgentValues& updates, const TStrings& update_ids) {
  TScanCounters counters;
  for (const TAgentValue& update : updates) {
    run.is_downloaded[UpdateKey(update)] = update.Flag("IsDownloaded");
    if (!run.enabled) continue;
    if (update.Flag("IsInstalled")) {
      ZorvwuaLog().Log(sllDebug, "Already installed % : %", UpdateId(update), update.Text("Title"));
      ++counters.installed;
      continue;
    }
    const bool allowed = !run.params.IsInstallDelayed(update, host_->Now()) &&
                         run.Rules().IsUpdateAllowed(update) &&
                         (update_ids.empty() || IsListed(update, update_ids));
    if (update.Flag("IsHidden") == allowed) {
      LogStep(sllInfo, allowed ? "Enable % : %" : "Disable % : %", UpdateId(update), update.Text("Title"));
      update.Put("IsHidden", !allowed);
    }
    ++(allowed ? counters.pending : counters.discarded);
  }
  return counters;
}

// The stored history stands in for one that the agent has lost.
TJsonArray TZorvWUA::HistoryByDate(TWuaRun& run) {
  TJsonArray history;
  try {
    history = AgentHistory(run);
    if (!history.empty()) run.db.Store("update_history", history);
  } catch (const std::exception& error) {
    ZorvwuaLog().Log(sllWarning, "WARNING: Unable to get windows update history: %", error.what());
  }
  if (history.empty()) history = run.db.Stored("update_history").Items();
  if (!std::ranges::all_of(history, &TJson::IsObject)) throw EError("Expected DocVariant");
  std::ranges::stable_sort(history, {}, [](const TJson& entry) { return entry["date"].AsText(); });
  return history;
}

TJsonObject TZorvWUA::BuildUpdateLocalStatus(TWuaRun& run, const TAgentValue& update,
                                             const TJsonArray& history, const TJsonArray& hotfixes) {
  const TJson key = UpdateKey(update);
  TJsonArray entries;
  std::ranges::copy_if(history, std::back_inserter(entries),
                       [&](const TJson& entry) { return entry["update_id"] == key; });
  const TJson last = entries.empty() ? TJson() : entries.back();
  const bool installed = update.Flag("IsInstalled"), hidden = update.Flag("IsHidden");
  const char* waiting = last["result_code"] == TJson("Failed") ? "ERROR" : "PENDING";
  return {{"update_id", key},
          {"installed", installed},
          {"present", update.Flag("IsPresent")},
          {"hidden", hidden},
          {"downloaded", run.is_downloaded[key.AsText()]},
          {"allowed", run.Rules().IsUpdateAllowed(update)},
          {"history", entries},
          {"delayed", run.params.IsInstallDelayed(update, host_->Now())},
          {"status", installed ? "OK"
                     : hidden  ? "DISCARDED"
                               : waiting},
          {"install_date", installed ? InstallDate(update, last, hotfixes, *host_) : ""}};
}

TScannedUpdate TZorvWUA::ScanRecords(TWuaRun& run, const TAgentValue& update, const TJsonArray& history,
                                     const TJsonArray& hotfixes) {
  TStrings urls = GetUpdateDownloadUrls(update, true);
  std::erase_if(urls, std::not_fn(IsWebUrl));
  return {UpdateToDoc(update, urls), BuildUpdateLocalStatus(run, update, history, hotfixes)};
}

// The history and the installed hotfixes are read once, and each update's record is built once for both its
// uses. An update that the agent lists twice keeps one status record, its first.
void TZorvWUA::StoreScanResults(TWuaRun& run, const TAgentValues& updates) {
  const TJsonArray history = HistoryByDate(run);
  LogStep(sllInfo, "Merging installation history into scan results.");
  const TJsonArray hotfixes = GetInstalledWindowsUpdates(*host_);
  std::vector<TScannedUpdate> scanned;
  for (const TAgentValue& update : updates) scanned.push_back(ScanRecords(run, update, history, hotfixes));
  if (run.params.include_potentially_superseded_updates) {
    MarkSuperseded(scanned, [&](const std::string& key) {
      LogStep(sllError, "SetStatusSupersed error. More than 15 recursion levels for %", key);
    });
  }
  const std::set<std::string> words = HideUnwanted(updates, scanned);

  LogStep(sllInfo, "Writing status in local zorv DB");
  TStatusStore& db = run.db;
  db.Store("last_scan_date", host_->Now().IsoText());
  db.Store("status", words.contains("ERROR")     ? "ERROR"
                     : words.contains("PENDING") ? "PENDING_UPDATES"
                                                 : "OK");
  db.Store("updates_localstatus", FirstStatusOfEach(scanned));
  TJsonArray records;
  for (const TScannedUpdate& update : scanned) records.emplace_back(update.record);
  db.Store("updates", std::move(records));
  db.Store("simple.list", SimpleList(scanned, hotfixes));
}

TScanCounters TZorvWUA::ScanUpdatesStatus(bool force, const TStrings& update_ids) {
  return WithRun(TWithRules::kYes, [&](TWuaRun& run) { return Scan(run, force, update_ids); });
}

TScanCounters TZorvWUA::Scan(TWuaRun& run, bool force, const TStrings& update_ids) {
  ReportScanSettings(run, TScanSettings::kRules);
  // The search starts afresh. Where there is no agent, nothing is downloaded to find that out.
  DiscardAgentObjects();
  if (run.params.IsOffline()) {
    Session(run);
    RefreshWsusScanCabSafe(run);
  } else {
    force = true;
  }
  run.db.Store("status", "SCANNING");
  NotifyServerStatus(false);
  return ThenNotifyServerStatus(force, [&] {
    try {
      ZorvwuaLog().Log(sllDebug, "Scanning installed / not installed Updates");
      const TAgentValues updates = SearchUpdates(run);
      const TScanCounters counters = ApplyRules(run, updates, update_ids);
      StoreScanResults(run, updates);
      return counters;
    } catch (const std::exception& error) {
      run.db.StoreError(WuaExceptionText(error));
      throw;
    }
  });
}

}  // namespace zorv

#include <cmath>

#include "winupdate/client.h"
#include "winupdate/error_texts.h"
#include "winupdate/records.h"

namespace zorv {
namespace {

enum TServerSelection { ssDefault, ssManagedServer, ssWindowsUpdate, ssOthers };

constexpr std::pair<std::string_view, std::string_view> kServiceIds[] = {
    {"MU", "7971f918-a847-4430-9279-4a52d1efe18d"},
    {"DCAT", "855E8A7C-ECB4-4CA3-B045-1DFA50104289"},
    {"STORE", "117cab2d-82b1-4b5a-a08c-4d62dbee7782"}};

constexpr std::chrono::seconds kPollInterval{5};
constexpr char kStopRequested[] = "Stop requested";

std::string_view ServiceId(std::string_view service) {
  for (const auto& [name, id] : kServiceIds) {
    if (name == service) return id;
  }
  return service;
}

double ExpectedSeconds(const TJson& last_duration) {
  const double seconds = ParseFloat(ReplaceAll(last_duration.AsText(), ",", ".")).value_or(0);
  return seconds >= 60 ? seconds : 300;
}

int64_t SecondsSince(IUpdateHost& host, TDateTime start) {
  return (host.Now() - start) / std::chrono::seconds(1);
}

// The error that ends the search counts, not what the agent says while it gives up.
void Attempt(const TAgentValue& object, const char* method, const TAgentValues& arguments = {}) {
  try {
    object.Call(method, arguments);
  } catch (const EError& error) {
    ZorvwuaLog().Log(sllDebug, "% of the search failed: %", method, error.what());
  }
}

void Abandon(const TAgentValue& searcher, const TAgentValue& job) {
  Attempt(job, "RequestAbort");
  Attempt(job, "CleanUp");
  Attempt(searcher, "EndSearch", {job});
}

}  // namespace

TAgentValue TZorvWUA::RegisterOfflineService(TWuaRun& run, const TAgentValue& session) {
  const std::string path = run.WsusScanCabPath();
  ZorvwuaLog().Log(sllDebug, "Register offline scan service with cab %", path);
  RefreshWsusScanCabSafe(run);
  service_manager_ = session.Call("CreateUpdateServiceManager");
  return service_ = service_manager_.Call("AddScanPackageService", {"Offline Sync Service", path, 0});
}

TAgentValue TZorvWUA::CreateSearcher(TWuaRun& run) {
  if (searcher_.IsObject()) return searcher_;
  ZorvwuaLog().Log(sllDebug, "Creating Update searcher...");
  const TZorvWUAParams& params = run.params;
  const TAgentValue session = Session(run), searcher = session.Call("CreateUpdateSearcher");
  searcher.Put("IncludePotentiallySupersededUpdates", params.include_potentially_superseded_updates);
  if (params.scan_service == "WU" || params.scan_service == "WSUS") {
    searcher.Put("ServerSelection", int{params.scan_service == "WU" ? ssWindowsUpdate : ssManagedServer});
  } else {
    const std::string id = params.IsOffline() ? RegisterOfflineService(run, session).Text("ServiceID")
                                              : std::string(ServiceId(params.scan_service));
    searcher.Put("ServerSelection", int{ssOthers});
    searcher.Put("ServiceID", id);
  }
  LogStep(sllInfo, "ServerSelection: %", searcher.Integer("ServerSelection"));
  LogStep(sllInfo, "CanAutomaticallyUpgradeService: %", searcher.Flag("CanAutomaticallyUpgradeService"));
  LogStep(sllInfo, "ServiceID: %", searcher.Text("ServiceID"));
  LogStep(sllInfo, "Online: %", searcher.Flag("Online"));
  ZorvwuaLog().Log(sllDebug, "Update searcher ready...");
  return searcher_ = searcher;
}

TAgentValue TZorvWUA::SearchWithProgress(TWuaRun& run, const std::function<bool(double, bool)>& report,
                                         TDateTime start) {
  const auto report_or_stop = [&](double percent, bool done) {
    if (report(percent, done)) throw EError(kStopRequested);
  };
  const double step = kPollInterval.count() * 100 / ExpectedSeconds(run.db.Stored("last_scan_duration"));
  const TAgentValue searcher = CreateSearcher(run);
  const TAgentValue job =
      searcher.Call("BeginSearch", {run.params.filter, TAgentCallback([](const TAgentValues&) {}), {}});
  try {
    report_or_stop(-1, false);
    LogStep(sllInfo, "Waiting for WUA search to complete");
    for (int polls = 1; !job.Flag("IsCompleted"); ++polls) {
      report_or_stop(polls * step, false);
      ZorvwuaLog().Log(sllDebug, "Searching since %s: %%", SecondsSince(*host_, start),
                       std::llround(polls * step), "%");
      host_->Pause(kPollInterval);
    }
    LogStep(sllInfo, "\r\nDone searching");
  } catch (const std::exception&) {
    Abandon(searcher, job);
    throw;
  }
  job.Call("CleanUp");
  TAgentValue result = searcher.Call("EndSearch", {job});
  // The job has ended, but the agent is told of the stop all the same.
  if (report(100, true)) {
    Attempt(job, "RequestAbort");
    throw EError(kStopRequested);
  }
  return result;
}

TAgentValues TZorvWUA::SearchUpdates(TWuaRun& run) {
  if (!updates_.empty()) return updates_;
  const std::string status = run.db.Stored("status").AsText();
  const TDateTime start = host_->Now();
  const auto on_progress = on_search_progress;
  const auto report = [&](double percent, bool done) {
    return on_progress(percent, SecondsSince(*host_, start), done);
  };
  try {
    const TZorvWUAParams& params = run.params;
    ZorvwuaLog().Log(sllTrace, "Looking for updates with filter: %", params.filter);
    const TAgentValue result = on_progress ? SearchWithProgress(run, report, start)
                                           : CreateSearcher(run).Call("Search", {params.filter});
    TAgentValues updates = updates_ = result.Call("Updates").Items();
    run.db.Store("last_scan_duration", SecondsSince(*host_, start));
    run.db.Store("last_scan_service", params.scan_service);
    run.db.Store("last_scan_wsus_server", params.wsus_server);
    run.db.Store("status", status);
    NotePendingReboot(run.db, status);
    LogStep(sllInfo, "Updates scan done.");
    return updates;
  } catch (const std::exception& error) {
    if (on_progress) report(-1, true);
    ZorvwuaLog().Log(sllError, "Error scanning updates: %", WuaExceptionText(error));
    run.db.StoreError(WuaExceptionText(error));
    throw;
  }
}

TJsonArray TZorvWUA::UpdateHistory() {
  return WithRun(TWithRules::kNo, [&](TWuaRun& run) { return AgentHistory(run); });
}

TJsonArray TZorvWUA::AgentHistory(TWuaRun& run) {
  const TAgentValue searcher = CreateSearcher(run);
  const int32_t count = searcher.Integer("GetTotalHistoryCount");
  TJsonArray history;
  if (count == 0) return history;
  for (const TAgentValue& entry : searcher.Call("QueryHistory", {0, count}).Items())
    history.emplace_back(HistoryEntryToDoc(entry));
  std::ranges::stable_sort(history, {}, [](const TJson& entry) { return entry["update_id"].AsText(); });
  return history;
}

}  // namespace zorv

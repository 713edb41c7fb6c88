#pragma once

#include <map>

#include "packages/repo/repo.h"
#include "winupdate/host.h"
#include "winupdate/log.h"
#include "winupdate/rules.h"
#include "winupdate/supersedence.h"

namespace zorv {

class EZorvDiskSpaceError : public EError {
 public:
  using EError::EError;
};

class EWUARebootNeeded : public EError {
 public:
  using EError::EError;
};

struct TScanCounters {
  int installed = 0;
  int pending = 0;
  int discarded = 0;
};

struct TDownloadResult {
  TStrings files;           // local paths; with the agent's downloader, URLs
  TStrings missing;         // URLs
  bool with_agent = false;  // the agent fetched and checked the files itself
  bool agent_failed = false;

  bool IsComplete() const { return missing.empty() && !agent_failed; }
};

// The client's keys in the local database, under "zorvwua." and the name. Once a store has given up on the
// database, the next ones fail at once with the same error, so that a run waits for its lock only once.
class TStatusStore {
 public:
  TStatusStore(std::shared_ptr<TZorvLocalDB> database, std::string path)
      : database_(std::move(database)), path_(std::move(path)) {}

  TJson Stored(std::string_view name);
  void Store(std::string_view name, const TJson& value);
  void StoreError(const TJson& message, std::string_view status = "ERROR");
  TZorvLocalDB& Database() { return *database_; }

 private:
  std::shared_ptr<TZorvLocalDB> database_;
  std::string path_;
  std::optional<std::string> failure_;
};

// A run's inputs, from one reading of the settings file where the run starts, and the database and repository
// opened for them. Every phase decides with these; what the run's events change on the client meanwhile is
// for the next run.
struct TWuaRun {
  TStatusStore db;
  TZorvWUAParams params;
  std::optional<TZorvWUARules> rules;  // made only for a run that decides with them
  std::shared_ptr<TZorvRepo> repo;
  std::string base_dir;
  std::string cache_dir;
  std::string public_download_host;  // Microsoft's download server
  bool enabled = false;              // whether this client, and not Windows, manages the updates
  std::map<std::string, bool> is_downloaded = {};  // by update key

  const TZorvWUARules& Rules() const { return rules.value(); }
  std::string WsusScanCabPath() const;
};

// The Windows Update client, for one thread: its settings and the agent's objects. An event may call back
// into it and change its settings, which a run under way does not see.
class TZorvWUA {
 public:
  explicit TZorvWUA(const std::string& ini_file_name = {});

  // ---- Settings: client.cpp
  void SetIniFileName(const std::string& name);
  std::string IniFileName();
  void SetBaseDir(std::string folder) { base_dir_ = std::move(folder); }
  std::string BaseDir();
  void SetDBPath(const std::string& path);
  std::string DBPath();
  void SetPersistentDir(std::string folder) { persistent_dir_ = std::move(folder); }
  std::string PersistentDir();
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  // As the settings file holds them now.
  TZorvWUAParams Params();
  // With a handler, the database is only read.
  void SetOnZorvDbSetParam(TSetParamCallback handler);
  void SetOnGetRepoUrl(TZorvRepo::TOnGetRepoUrl handler);
  void SetCertificatePaths(const std::string& certificate, const std::string& private_key);
  IUpdateHost& Host() { return *host_; }
  TAgentValue Session(const TWuaRun& run);

  template <class... Arguments>
  void LogStep(TLogEventLevel level, std::string_view format, const Arguments&... arguments) {
    ReportStep(level, Format(format, arguments...));
  }
  void NotifyServerStatus(bool force);
  // Also when `work` raises, the database's own refusal among its errors.
  template <class Work>
  auto ThenNotifyServerStatus(bool force, Work work) {
    try {
      auto result = work();
      NotifyServerStatus(force);
      return result;
    } catch (...) {
      NotifyServerStatus(force);
      throw;
    }
  }
  // "Scanning with ..." and the JSON text of the rules, after that of the parameters when a run reports them.
  enum class TScanSettings { kRules, kParamsAndRules, kParamsAndLoggedRules };
  void ReportScanSettings(const TWuaRun& run, TScanSettings report);

  // ---- What is kept between runs: status.cpp
  TJsonObject GetStoredStatus();
  TJsonObject SummaryStatus();
  TJsonObject GetStoredRules();
  TJsonArray GetStoredUpdates() { return Status().Stored("updates").Items(); }
  TJsonArray GetStoredUpdatesLocalStatus() { return Status().Stored("updates_localstatus").Items(); }
  bool CheckRescanNeeded();

  // ---- Windows' own automatic updates: policies.cpp
  void ApplySettingsToHost();
  // Whether the service runs afterwards.
  bool EnableMsWindowsUpdateService(bool force);
  void DisableMsWindowsUpdateService();
  TJsonObject GetWuauservStatus();

  // ---- search.cpp
  // Asks the agent only when the client holds no found updates.
  TAgentValues SearchUpdates(TWuaRun& run);
  TJsonArray UpdateHistory();

  // ---- scan.cpp. Hides what the rules forbid and, given ids, every other update.
  TScanCounters ScanUpdatesStatus(bool force, const TStrings& update_ids);
  TScanCounters Scan(TWuaRun& run, bool force, const TStrings& update_ids);

  // ---- downloads.cpp
  TDownloadResult DownloadUpdate(TWuaRun& run, const TAgentValue& update);

  // ---- install.cpp and removal.cpp. The outcome is in the stored status; they give the keys of the updates
  // that were downloaded, or whose removal was tried.
  TStrings DownloadOrInstallUpdates(bool force, const TStrings& update_ids, bool download_only);
  TStrings UninstallUpdates(const TStrings& update_ids);

  // A run keeps the first and the third of these as they were at its start.
  std::function<TStrings(const TJson& record, const TStrings& urls)> on_override_download_urls;
  std::function<void(bool force)> on_update_server_status;
  std::function<void(const std::string& step, const std::string& message)> on_wua_step;
  // Both answer true to stop. The second is called on a thread of the agent, and so may on_wua_step be.
  std::function<bool(double percent, int64_t elapsed_seconds, bool done)> on_search_progress;
  std::function<bool(int index, int count, int update_percent, int total_percent)> on_install_progress;

 private:
  enum class TWithRules { kNo, kYes };

  // The events that a run calls again and again, as they were at its start.
  struct TRunEvents {
    decltype(on_override_download_urls) override_download_urls;
    decltype(on_wua_step) step;
  };

  // Counts the runs under way: the agent's objects that a change of the settings file discards outlast them.
  // A run inside another, which one of its events started, has the events of its own start.
  class TRunCount {
   public:
    explicit TRunCount(TZorvWUA& client);
    TRunCount(const TRunCount&) = delete;
    TRunCount& operator=(const TRunCount&) = delete;
    ~TRunCount();

   private:
    TZorvWUA& client_;
    TRunEvents outer_;
  };
  // Those of the run under way, else those set now.
  TRunEvents Events() const;

  // `work` gets a run whose inputs are read now.
  template <class Work>
  auto WithRun(TWithRules with_rules, Work work) {
    const TRunCount count(*this);
    TWuaRun run = StartRun(with_rules);
    return work(run);
  }
  TWuaRun StartRun(TWithRules with_rules);
  TStatusStore Status() { return TStatusStore(LocalDB(), DBPath()); }
  std::shared_ptr<TZorvLocalDB> LocalDB();

  static bool MakeWuaRepoUrl(TZorvRepo& sender, std::string& url, std::string& proxy);

  void ReportStep(TLogEventLevel level, const std::string& text);
  TZorvWUARules BuildRules(TWuaRun& run, const THyxInifiles& ini);
  void DiscardAgentObjects();
  // Turns "PENDING_UPDATES" into "PENDING_REBOOT" while a restart is due, and tells whether it did.
  bool NotePendingReboot(TStatusStore& db, std::string_view status);

  // ---- The offline catalogue: catalogue.cpp
  struct TCatalogueSource {
    std::string url;  // empty when there is none
    bool checked;     // against the digest that the repository publishes beside it
  };
  // Where the catalogue comes from and whether it is checked: one decision, for both.
  static TCatalogueSource WsusScanCabSource(const TWuaRun& run);
  static bool CatalogueNeedsRefresh(const TWuaRun& run, const TCatalogueSource& source);
  // Both give the new file's date, or nothing when the file stays. The second fails only without any file.
  std::string RefreshWsusScanCab(TWuaRun& run);
  std::string RefreshWsusScanCabSafe(TWuaRun& run);

  TAgentValue CreateSearcher(TWuaRun& run);
  TAgentValue RegisterOfflineService(TWuaRun& run, const TAgentValue& session);
  TAgentValue SearchWithProgress(TWuaRun& run, const std::function<bool(double percent, bool done)>& report,
                                 TDateTime start);
  TJsonArray AgentHistory(TWuaRun& run);

  TScanCounters ApplyRules(TWuaRun& run, const TAgentValues& updates, const TStrings& update_ids);
  TJsonArray HistoryByDate(TWuaRun& run);
  TJsonObject BuildUpdateLocalStatus(TWuaRun& run, const TAgentValue& update, const TJsonArray& history,
                                     const TJsonArray& hotfixes);
  // An update's record, with its download URLs, and its local status.
  TScannedUpdate ScanRecords(TWuaRun& run, const TAgentValue& update, const TJsonArray& history,
                             const TJsonArray& hotfixes);
  void StoreScanResults(TWuaRun& run, const TAgentValues& updates);

  TStrings GetUpdateDownloadUrls(const TAgentValue& update, bool with_bundle);
  void CheckFreeDiskSpace();
  std::string DownloadUpdateFile(const TWuaRun& run, const std::string& url);
  void DownloadToWuaCache(const TWuaRun& run, const TAgentValue& update, TDownloadResult& result);
  TDownloadResult DownloadWithAgent(const TWuaRun& run, const TAgentValue& update);
  TDownloadResult DownloadFromRepo(const TWuaRun& run, const TAgentValue& update);

  const std::unique_ptr<IUpdateHost> host_ = CreateUpdateHost();  // first, so that it goes last
  std::string ini_file_name_, base_dir_, db_path_, persistent_dir_;
  bool enabled_ = false;
  TSetParamCallback on_set_param_;
  std::shared_ptr<TZorvLocalDB> local_db_;
  TZorvRepo::TOnGetRepoUrl on_get_repo_url_ = MakeWuaRepoUrl;
  std::optional<std::pair<std::string, std::string>> certificate_paths_;
  TAgentValue session_, service_manager_, service_, searcher_;
  TAgentValues updates_;
  int runs_ = 0;
  TRunEvents run_events_;  // while runs_ > 0
  bool discard_after_runs_ = false;
};

// Every instance of Win32_QuickFixEngineering.
inline TJsonArray GetInstalledWindowsUpdates(IUpdateHost& host) {
  return host.QueryWmi("Win32_QuickFixEngineering", {});
}

}  // namespace zorv

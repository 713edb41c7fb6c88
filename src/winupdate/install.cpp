#include <mutex>
#include <set>

#include "base/json_text.h"
#include "base/owners.h"
#include "common/run.h"
#include "net/uri.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/reboots.h"
#include "winupdate/client.h"
#include "winupdate/error_texts.h"
#include "winupdate/records.h"
#include "winupdate/tools.h"

namespace zorv {
namespace {

constexpr char kResultsKey[] =
    R"(SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update\Results\Install)";

// The last two: already installed, and not applicable.
constexpr uint32_t kAcceptedDismCodes[] = {0, kExitRestartRequired, 0x00240006, 0x80240017};

TAgentValues SelectUpdates(const TAgentValues& found, const TStrings& update_ids) {
  TAgentValues selected;
  std::set<std::string> keys;
  for (const TAgentValue& update : found) {
    if (update.Flag("IsHidden") || update.Flag("IsInstalled")) continue;
    if (!update_ids.empty() && !IsListed(update, update_ids)) continue;
    if (keys.insert(UpdateKey(update)).second) {
      selected.push_back(update);
    } else {
      ZorvwuaLog().Log(sllError, "duplicated update % % ", UpdateId(update), update.Text("Description"));
    }
  }
  return selected;
}

std::optional<std::string> FindMsuFile(const TAgentValue& update, const TStrings& files) {
  const TStrings numbers = update.Texts("KBArticleIDs");
  for (const std::string& file : files) {
    if (!numbers.empty() && EndsWithIgnoreCase(file, ".msu") && Contains(FileName(file), numbers.front()))
      return file;
  }
  return std::nullopt;
}

int32_t ExitCodeOf(IUpdateHost& host, const std::string& program, const TStrings& arguments) {
  try {
    host.RunTool(program, arguments, std::chrono::milliseconds::max());
    return 0;
  } catch (const EOSError& error) {
    return error.Code();
  }
}

// Windows' own record of the last installation. What was installed stays so when it cannot be written.
void RecordInstallResult(IUpdateHost& host, std::optional<int32_t> failure) try {
  host.WriteValue(kResultsKey, "LastError", static_cast<uint32_t>(failure.value_or(0)));
  if (!failure)
    host.WriteValue(kResultsKey, "LastSuccessTime", ReplaceAll(UtcToLocal(host.Now()).IsoText(), "T", " "));
} catch (const EError& error) {
  ZorvwuaLog().Log(sllError, "Unable to record the result of the installation: %", error.what());
}

class TUpdateRun {
 public:
  TUpdateRun(TZorvWUA& client, TWuaRun& run, bool force, bool download_only)
      : client_(client), run_(run), force_(force), download_only_(download_only) {}

  TStrings Run(const TStrings& update_ids) {
    ReportStart(update_ids);
    return client_.ThenNotifyServerStatus(false, [&] {
      try {
        Process(update_ids);
      } catch (const EZorvDiskSpaceError&) {
        run_.db.StoreError("Not enough free disk space", "DISK_SPACE_ERROR");
        client_.LogStep(sllError, "Disk Space error");
      } catch (const std::exception& error) {
        run_.db.StoreError(WuaExceptionText(error));
        client_.LogStep(sllError, "ERROR % update: %", Mode(), WuaExceptionText(error));
      }
      return downloaded_;
    });
  }

 private:
  const char* Mode() const { return download_only_ ? "download" : "install"; }

  void ReportStart(const TStrings& update_ids) {
    if (update_ids.empty()) {
      client_.LogStep(sllInfo, "Start of % for all pending Windows updates", Mode());
    } else {
      client_.LogStep(sllInfo, "Start of Windows updates % for: %", Mode(), JsonToText(update_ids));
    }
    if (!run_.enabled)
      return client_.LogStep(sllInfo, "Zorvwua not enabled, scanning with current system rules.");
    client_.ReportScanSettings(run_, TZorvWUA::TScanSettings::kParamsAndRules);
  }

  void Process(const TStrings& update_ids) {
    client_.Scan(run_, false, {});
    const TAgentValues selected = SelectUpdates(client_.SearchUpdates(run_), update_ids);
    const std::string scan_status = run_.db.Stored("status").AsText();
    run_.db.Store("status", ToUpper(Mode()));
    client_.NotifyServerStatus(false);
    for (const TAgentValue& update : selected) Obtain(update);
    if (!batch_.empty()) InstallBatch();
    run_.db.Store("status", scan_status);
    if (!download_only_) StoreOutcome();
  }

  void Obtain(const TAgentValue& update) {
    const std::string key = UpdateKey(update);
    client_.LogStep(sllInfo, "- Get downloads for update %", key);
    update.Call("AcceptEula");
    TDownloadResult download = client_.DownloadUpdate(run_, update);
    if (!download.IsComplete()) {
      for (std::string& url : download.missing) url = MaskUrlPassword(url);
      missing_report_ = Format("  ERROR % Missing files for update % : %", download.missing.size(), key,
                               StrJoin(download.missing, "\r\n"));
      return client_.LogStep(sllError, "%", missing_report_);
    }
    downloaded_.push_back(key);
    if (download_only_) return;
    // The agent's downloader hands over its URLs, and only a file that was fetched here has been checked.
    const auto package = download.with_agent ? std::nullopt : FindMsuFile(update, download.files);
    if (!package) return batch_.push_back(update);
    try {
      InstallMsu(key, *package, download.files);
    } catch (const std::exception& error) {
      Fail(Format("Failed to % MSU KB for update %, error: %", Mode(), key, error.what()));
    }
  }

  void Fail(std::string text) {
    error_ = std::move(text);
    client_.LogStep(sllError, "%", error_);
  }

  void InstallMsu(const std::string& key, const std::string& package, const TStrings& files) {
    ZorvwuaLog().Log(sllDebug, "update % has % MSU file.", key, package);
    const std::string dism = DismPath(host_);
    const TStrings arguments{"/Online", "/Quiet", "/NoRestart", "/Add-Package", "/PackagePath:" + package};
    client_.LogStep(sllInfo, "Run dism command: %", ToolCommandLine(dism, arguments));
    const int32_t code = ExitCodeOf(host_, dism, arguments);
    if (std::ranges::count(kAcceptedDismCodes, static_cast<uint32_t>(code)) == 0) {
      return Fail(Format("Failed to install MSU KB %, return code: % %", package, code, WuaErrorText(code)));
    }
    for (const std::string& file : files) RemoveFile(file);
    client_.LogStep(sllInfo, "MSU KbFile installed % with code %", files.back(), code);
    installed_.push_back(key);
  }

  void InstallBatch() {
    start_ = host_.Now();
    const TAgentValue collection = host_.CreateAgentObject("Microsoft.Update.UpdateColl");
    for (const TAgentValue& update : batch_) collection.Call("Add", {update});
    const TAgentValue installer = client_.Session(run_).Call("CreateUpdateInstaller");
    installer.Put("Updates", collection);
    if (installer.Flag("RebootRequiredBeforeInstallation"))
      throw EWUARebootNeeded("Reboot is needed before installing Windows updates");
    installer.Put("AllowSourcePrompts", false);
    installer.Put("IsForced", force_);
    client_.LogStep(sllInfo, "Launching the install of % updates", downloaded_.size());
    NoteBatchResult(client_.on_install_progress ? InstallWithProgress(installer) : installer.Call("Install"));
  }

  TAgentValue InstallWithProgress(const TAgentValue& installer) {
    // The agent may keep the callback, and call it, after this run has gone.
    struct TGate {
      std::mutex mutex;
      bool open = true;
    };
    const auto gate = std::make_shared<TGate>();
    const TScopeExit close([&] {
      const std::lock_guard lock(gate->mutex);
      gate->open = false;
    });
    const TAgentCallback on_progress = [this, gate](const TAgentValues& arguments) {
      const std::lock_guard lock(gate->mutex);
      if (gate->open) ReportProgress(arguments.at(0), arguments.at(1).Call("Progress"));
    };
    const TAgentValue job =
        installer.Call("BeginInstall", {on_progress, TAgentCallback([](const TAgentValues&) {}), {}});
    const auto finish = [&] {
      job.Call("CleanUp");
      return installer.Call("EndInstall", {job});
    };
    try {
      client_.LogStep(sllInfo, "Waiting for install to complete");
      while (!job.Flag("IsCompleted")) host_.Pause(std::chrono::seconds(1));
      client_.LogStep(sllInfo, "Done installing the updates");
    } catch (const std::exception&) {
      finish();
      throw;
    }
    return finish();
  }

  void ReportProgress(const TAgentValue& job, const TAgentValue& progress) {
    const int index = progress.Integer("CurrentUpdateIndex"), total = progress.Integer("PercentComplete");
    const int count = static_cast<int>(downloaded_.size());
    const auto report = client_.on_install_progress;
    if (report && report(index, count, progress.Integer("CurrentUpdatePercentComplete"), total)) {
      ZorvwuaLog().Log(sllWarning, "Cancel Windows updates install requested");
      job.Call("RequestAbort");
    }
    client_.LogStep(sllInfo, "Installing update % / % %% completed", index + 1, count, total, "%");
  }

  void NoteBatchResult(const TAgentValue& result) {
    const int32_t code = result.Integer("ResultCode"), hresult = result.Integer("HResult");
    client_.LogStep(sllInfo, "Install result: %", ResultCodeText(code));
    for (size_t i = 0; i < batch_.size(); ++i)
      NoteUpdateResult(batch_[i], result.Call("GetUpdateResult", {i}));
    const bool reboot_required = result.Flag("RebootRequired"),
               failed = code == orcFailed || code == orcAborted;
    client_.LogStep(sllInfo, "Reboot required: %", reboot_required);
    RecordInstallResult(host_, failed ? std::optional(hresult) : std::nullopt);
    run_.db.Store("last_install_reboot_required", reboot_required ? -1 : 0);
    run_.db.Store("last_install_result", Format("% 0x%", ResultCodeText(code), ToUpper(HexCode(hresult))));
    if (failed || code == orcSucceededWithErrors)
      error_ = Format("% 0x% %", ResultCodeText(code), HexCode(hresult), WuaErrorText(hresult));
  }

  void NoteUpdateResult(const TAgentValue& update, const TAgentValue& result) {
    const int32_t code = result.Integer("ResultCode");
    if (code >= orcInProgress && code <= orcSucceededWithErrors) installed_.push_back(UpdateKey(update));
    if (code == orcInProgress) restart_needed_ = true;
    client_.LogStep(sllInfo, " - % %: % (%) HResult:0x%", UpdateKey(update), update.Text("Description"),
                    ResultCodeText(code), code, HexCode(result.Integer("HResult")));
  }

  void StoreOutcome() {
    TStatusStore& db = run_.db;
    db.Store("error_msg", error_.empty() ? missing_report_ : error_);
    db.Store("last_install_batch", installed_);
    db.Store("last_install_date", host_.Now().IsoText());
    client_.LogStep(sllInfo, "Count of Updates to Install: %", batch_.size());
    client_.LogStep(sllInfo, "Count of actually installed Updates : %", installed_.size());
    if (!installed_.empty()) {
      db.Store("last_install_duration", (host_.Now() - start_) / std::chrono::seconds(1));
      client_.Scan(run_, false, {});
    }
    const bool restart = restart_needed_ || host_.IsRebootPending();
    if (restart) db.Store("last_need_reboot_bootup_time", GetBootTimeUtcMs());
    if (restart && missing_report_.empty()) {
      db.Store("status", "PENDING_REBOOT");
    } else if (!missing_report_.empty() || !error_.empty()) {
      db.Store("status", "ERROR");
    }
  }

  TZorvWUA& client_;
  TWuaRun& run_;
  IUpdateHost& host_ = client_.Host();
  const bool force_;
  const bool download_only_;
  TDateTime start_ = host_.Now();  // of the agent's installation, when there is one
  TAgentValues batch_;             // for the agent's installer
  TStrings downloaded_;
  TStrings installed_;
  std::string error_;
  std::string missing_report_;
  bool restart_needed_ = false;
};

}  // namespace

TStrings TZorvWUA::DownloadOrInstallUpdates(bool force, const TStrings& update_ids, bool download_only) {
  return WithRun(TWithRules::kYes,
                 [&](TWuaRun& run) { return TUpdateRun(*this, run, force, download_only).Run(update_ids); });
}

}  // namespace zorv

#include "module/wua/wua_module.h"

#include "module/text_signatures.h"
#include "module/wua/callbacks.h"
#include "module/wua/thread_client.h"
#include "python/binding.h"
#include "python/interpreter_lock.h"
#include "python/object.h"
#include "python/type.h"
#include "winupdate/service_context.h"
#include "winupdate/tools.h"

namespace zorv {
namespace py::wua {
namespace {

PyObject* module_object = nullptr;  // never freed

template <class Operation, class... Arguments>
auto RunUnlocked(Operation operation, const Arguments&... arguments) {
  const auto thread = ZorvWuaForThread();
  const auto work = [&] { return std::invoke(operation, thread->client, arguments...); };
  return SleepingIfEnded([&] { return WithoutInterpreterLock(work); });
}

// With the lock kept, but let go of while the database waits for another connection's lock.
template <class Operation>
auto RunLocked(Operation operation) {
  const auto thread = ZorvWuaForThread();
  const TLockReleasedInWaits waits;
  return std::invoke(operation, thread->client);
}

std::pair<bool, TStrings> ParseRun(const TArguments& call, TArguments::TFormat<bool, PyObject*> format) {
  bool force = false;
  PyObject* update_ids = Py_None;
  call.Parse(format, {"force", "update_ids"}, force, update_ids);
  return {force, RawUtf8ArrayFromPy(update_ids)};
}

PyRef UpdateFromZorv(const TArguments& call) {
  PyObject* object = nullptr;
  call.Parse("O:update_from_zorv(zorv: Zorv) -> None", {"zorv"}, object);
  const TPythonClass agent(object);
  const auto thread = ZorvWuaForThread();
  TZorvWUA& client = thread->client;
  // All read before any is set, so that a refused one changes nothing.
  const auto path = [&](const char* name) { return WithoutNullCharacter(agent.GetAttrString(name)); };
  const std::string ini = path("config_filename"), base = path("zorv_base_dir"), db = path("dbpath"),
                    persistent = path("persistent_root_dir");
  client.SetIniFileName(ini);
  client.SetBaseDir(base);
  client.SetDBPath(db);
  client.SetPersistentDir(persistent);
  client.SetEnabled(CheckPython(PyObject_IsTrue(agent.GetAttrObject("zorvwua_enabled").GetPyObject())) != 0);
  return None();
}

PyRef ScanUpdatesStatus(const TArguments& call) {
  const auto [force, ids] = ParseRun(call,
                                     "|pO:scan_update_status(force: bool = False, update_ids: List[str] = "
                                     "None, progress_callback: Callable[[], None] = None) -> Dict[str, int]");
  const TScanCounters counters = RunUnlocked(&TZorvWUA::ScanUpdatesStatus, force, ids);
  return MakeDict(
      {{"installed", counters.installed}, {"pending", counters.pending}, {"discarded", counters.discarded}});
}

PyRef ZorvwuaParams(const TArguments&) { return ToPy(ZorvWuaForThread()->client.Params().AsJson()); }

PyRef DownloadUpdates(const TArguments& call) {
  const auto [force, ids] =
      ParseRun(call, "|pO:download_updates(force: bool = False, update_ids: List[str] = None) -> List[str]");
  return ToPy(RunUnlocked(&TZorvWUA::DownloadOrInstallUpdates, force, ids, true));
}

PyRef InstallUpdates(const TArguments& call) {
  const auto [force, ids] =
      ParseRun(call, "|pO:install_updates(force: bool = False, update_ids: List[str] = None) -> List[str]");
  return ToPy(RunUnlocked(&TZorvWUA::DownloadOrInstallUpdates, force, ids, false));
}

PyRef UninstallUpdates(const TArguments& call) {
  PyObject* ids = nullptr;
  call.Parse("O:uninstall_updates(update_ids: List[str]) -> List[str]", {"update_ids"}, ids);
  return ToPy(RunUnlocked(&TZorvWUA::UninstallUpdates, RawUtf8ArrayFromPy(ids)));
}

PyRef SummaryStatus(const TArguments& call) {
  call.ParseNothing(":summary_status() -> str");
  return ToPy(RunLocked(&TZorvWUA::SummaryStatus));
}

PyRef ApplySettingsToHost(const TArguments& call) {
  call.ParseNothing(":apply_zorvwua_settings_to_host() -> None");
  ZorvWuaForThread()->client.ApplySettingsToHost();
  return None();
}

constexpr char kEnableFormat[] =
    ":enable_ms_windows_update_service()\r\nEnable and start wuauserv service (Automatic start mode) and "
    "enable automatic updates with default values";
constexpr char kDisableFormat[] =
    ":disable_ms_windows_update_service()\r\nDisable wuauserv service and automatic updates";

PyRef EnableMsService(const TArguments& call) {
  call.ParseNothing(kEnableFormat);
  ZorvWuaForThread()->client.EnableMsWindowsUpdateService(true);
  return None();
}

PyRef DisableMsService(const TArguments& call) {
  call.ParseNothing(kDisableFormat);
  ZorvWuaForThread()->client.DisableMsWindowsUpdateService();
  return None();
}

PyRef KbDismNames(const TArguments& call) {
  call.ParseNothing(":get_kb_dism_names()->Dict[str,str]");
  return ToPy(GetKbDismNames(*CreateUpdateHost()));
}

PyRef WuauservStatus(const TArguments& call) {
  call.ParseNothing(":get_wuauserv_status() -> Dict");
  return ToPy(ZorvWuaForThread()->client.GetWuauservStatus());
}

PyRef StoredStatus(const TArguments& call) {
  call.ParseNothing(":get_stored_zorv_wua_status() -> str");
  return ToPy(RunLocked(&TZorvWUA::GetStoredStatus));
}

PyRef StoredRules(const TArguments& call) {
  call.ParseNothing(":get_stored_zorv_wua_rules() -> str");
  return ToPy(RunLocked(&TZorvWUA::GetStoredRules));
}

PyRef StoredUpdates(const TArguments& call) {
  call.ParseNothing(":get_stored_updates() -> List");
  return ToPy(RunLocked(&TZorvWUA::GetStoredUpdates));
}

PyRef StoredLocalStatus(const TArguments& call) {
  call.ParseNothing(":get_stored_updates_local_status() -> str");
  return ToPy(RunLocked(&TZorvWUA::GetStoredUpdatesLocalStatus));
}

PyRef UpdateHistory(const TArguments& call) {
  call.ParseNothing(":update_history() -> List[Dict]");
  return ToPy(RunUnlocked(&TZorvWUA::UpdateHistory));
}

PyRef InstalledWindowsUpdates(const TArguments& call) {
  call.ParseNothing(":installed_windows_updates() -> List[Dict]");
  return ToPy(WithoutInterpreterLock([] { return GetInstalledWindowsUpdates(*CreateUpdateHost()); }));
}

PyRef CheckRescanNeeded(const TArguments& call) {
  call.ParseNothing(":check_rescan_needed() -> bool");
  return ToPy(RunLocked(&TZorvWUA::CheckRescanNeeded));
}

PyRef FreeInstance(const TArguments& call) {
  call.ParseNothing(":free_instance() -> None");
  FreeZorvWuaOfThread();
  return None();
}

PyRef SetCertificatesPath(const TArguments& call) {
  std::string certificate, private_key;
  call.Parse("ss:set_certificates_path(certificate_path: str, privatekey_path: str) -> None",
             {"certificate_path", "privatekey_path"}, certificate, private_key);
  ZorvWuaForThread()->client.SetCertificatePaths(certificate, private_key);
  return None();
}

PyRef SetLogLevel(const TArguments& call) {
  std::string level;
  call.Parse("s:set_loglevel(loglevel: str, filename: str=None) -> None", {"loglevel"}, level);
  SetZorvwuaLogLevel(level);
  return None();
}

struct TPyWuaContextManager {
  void Init(const TArguments& call) {
    uint8_t free_client = 1;
    call.Parse("|bz", {"free_zorvwua_at_exit", "proxy_cmd"}, free_client, context.proxy_command);
    free_at_exit = free_client == 1;
  }

  PyRef Enter(const TArguments&) {
    context.Enter(*CreateUpdateHost());
    return ToPy(module_object);
  }

  PyRef Exit(const TArguments&) {
    if (free_at_exit) FreeZorvWuaOfThread();
    context.Exit(*CreateUpdateHost());
    return ToPy(false);
  }

  bool free_at_exit = true;
  TEnsureWuaServRunningCtx context;
};

std::span<const PyMethodDef> Functions() {
  static const PyMethodDef table[] = {
      Keywords<UpdateFromZorv>(
          "update_from_zorv",
          "update_from_zorv(zorv: Zorv) -> None\r\nLoad the ZorvWUA configuration from a Zorv instance"),
      Keywords<ScanUpdatesStatus>(
          "scan_updates_status",
          "scan_updates_status(force: bool = False, update_ids: List[str] = None) -> Dict[str, int]\r\nRun a "
          "WUA updates scan. Returns a dict with the number of updates installed/pending/discarded"),
      Keywords<ZorvwuaParams>("zorvwua_params", "zorvwua_params() -> Dict"),
      Keywords<DownloadUpdates>("download_updates",
                                "download_updates() -> Dict[str, List[str]]\r\nDownload the missing WUA "
                                "updates. Returns the list of downloaded updates."),
      Keywords<InstallUpdates>(
          "install_updates",
          "install_updates(force: bool = False, update_ids: List[str] = None) -> List[str]\r\nInstall "
          "pending windows updates. Returns the list of installed updates.\r\nThe callback has the following "
          "arguments: CurrentIndex, KbCount, CurrentProgress, OverallProgress: Integer. Returning a truth "
          "value from the callback will request the abortion of running install."),
      Keywords<UninstallUpdates>("uninstall_updates",
                                 "uninstall_updates(update_ids: List[str]) -> List[str]\r\nUninstall "
                                 "specified updates. Returns the list of uninstalled updates."),
      NoArguments<SummaryStatus>("summary_status",
                                 "summary_status() -> str\r\nGet the summary of the WUA status"),
      NoArguments<ApplySettingsToHost>("apply_zorvwua_settings_to_host",
                                       "apply_zorvwua_settings_to_host() -> None\r\nEnable or disable Ms WUA "
                                       "service based on zorvwua_enabled value."),
      NoArguments<EnableMsService>("enable_ms_windows_update_service", kEnableFormat + 1),
      NoArguments<DisableMsService>("disable_ms_windows_update_service", kDisableFormat + 1),
      NoArguments<KbDismNames>("get_kb_dism_names", "get_kb_dism_names()->Dict[str,str]"),
      NoArguments<WuauservStatus>("get_wuauserv_status", "get_wuauserv_status() -> dict"),
      NoArguments<StoredStatus>("stored_zorvwua_status", "stored_zorvwua_status() -> str"),
      NoArguments<StoredRules>("stored_zorvwua_rules", "stored_zorvwua_rules() -> str"),
      NoArguments<StoredUpdates>("stored_updates", "stored_updates() -> str"),
      NoArguments<StoredLocalStatus>("stored_updates_localstatus", "stored_updates_localstatus() -> str"),
      NoArguments<UpdateHistory>("update_history", "update_history() -> list"),
      NoArguments<InstalledWindowsUpdates>(
          "installed_windows_updates",
          "installed_windows_updates() -> List[Dict]\r\nReturns the Win32_QuickFixEngineering"),
      NoArguments<CheckRescanNeeded>(
          "check_rescan_needed",
          "check_rescan_needed() -> None\r\nCheck if a WUA scan is required (ie wsusscn2.cab changed)"),
      NoArguments<FreeInstance>("free_instance", "free_instance() -> None"),
      NoArguments<GetSearchProgressCallback>(
          "get_search_progress_callback",
          "get_search_progress_callback() -> Callable[[float, int, bool], bool])"),
      Keywords<SetSearchProgressCallback>(
          "set_search_progress_callback",
          "set_search_progress_callback(callback: Callable[[float, int, bool], bool]) -> None"),
      Keywords<SetInstallProgressCallback>(
          "set_install_progress_callback",
          "set_install_progress_callback(callback: Callable[[int, int, int, int], bool]) -> None"),
      Keywords<SetUpdateServerStatusCallback>(
          "set_update_server_status_callback",
          "set_update_server_status_callback(callback: Callable[[bool], None]) -> None"),
      Keywords<SetCertificatesPath>(
          "set_certificates_path",
          "set_certificates_path(certificate_path: str, privatekey_path: str) -> None"),
      Keywords<SetLogLevel>("set_loglevel", "set_loglevel(loglevel: str) -> None"),
      Keywords<SetOnGetRepoUrl>("set_on_get_repo_url",
                                "set_on_get_repo_url(callback: Callable[[str], Tuple[str,str]]) -> None"),
      Keywords<SetOnOverrideDownloadUrls>(
          "set_on_override_download_urls",
          "set_on_override_download_urls=(callback: Callable[[str,List[str]], List[str]]) -> None"),
      Keywords<SetOnWuaStep>("set_on_wua_step",
                             "set_on_wua_step=(callback: Callable[[str,List[str,str]]]) -> None"),
      Keywords<SetOnZorvDbSetParam>("set_on_zorvdb_setparam",
                                    "set_on_zorvdb_setparam =(callback: Callable[[str,object]]) -> None")};
  return table;
}

}  // namespace
}  // namespace py::wua

TPythonModule CreatePyZorvWuaModule() {
  using py::wua::TPyWuaContextManager;
  TPythonModule module("pyzorvwua", "Module to represent Zorv WUA client as python methods",
                       kZorvwuaTextSignatures);
  module.AddFunctions(py::wua::Functions());
  AddRuntimeInfoFunctions(module);
  TPythonType<TPyWuaContextManager>(
      "PyWuaContextManager",
      "Context handler which ensures wuauserv service is running. restore start type and status at exit")
      .Init<&TPyWuaContextManager::Init>()
      .NoArguments<&TPyWuaContextManager::Enter>("__enter__", nullptr)
      .Keywords<&TPyWuaContextManager::Exit>("__exit__", nullptr)
      .AddTo(module);
  py::wua::module_object = ToPy(module).Release();
  return module;
}

}  // namespace zorv

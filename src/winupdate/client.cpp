#include "winupdate/client.h"

#include "base/json_text.h"
#include "common/base_dir.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr char kPublicDownloadHost[] = "download.windowsupdate.com";

// The client's own section overrides only the keys that it has, the proxy among them.
void LoadRepoSettings(TZorvRepo& repo, const THyxInifiles& ini, const std::string& path) {
  repo.LoadFromIni(ini, path, "global");
  const std::string global_proxy = repo.Settings().http_proxy;
  repo.LoadFromIni(ini, path, kWuaSection);
  if (!ini.ValueExists(kWuaSection, "http_proxy") &&
      ini.ReadBool(kWuaSection, "use_http_proxy_for_repo", true)) {
    repo.Configure([&](TRepoSettings& settings) { settings.http_proxy = global_proxy; });
  }
}

std::string CacheDirIn(const THyxInifiles& ini, const std::string& base_dir) {
  const std::string folder = ini.ReadString("global", "wua_cache_dir");
  if (!folder.empty()) return folder;
  return JoinPath({ini.ReadString("global", "private_dir", JoinPath({base_dir, "private"})), "cache", "wua"});
}

}  // namespace

TZorvWUA::TZorvWUA(const std::string& ini_file_name) { SetIniFileName(ini_file_name); }

// The agent's objects came from the other file's settings; a run under way keeps them to its end.
void TZorvWUA::SetIniFileName(const std::string& name) {
  if (name == ini_file_name_) return;
  ini_file_name_ = name;
  if (runs_ > 0) {
    discard_after_runs_ = true;
  } else {
    DiscardAgentObjects();
  }
  local_db_.reset();
  base_dir_ = db_path_ = persistent_dir_ = "";
  enabled_ = IniReadBool(IniFileName(), kWuaSection, "enabled", true);
}

void TZorvWUA::DiscardAgentObjects() {
  updates_.clear();
  searcher_ = service_ = service_manager_ = session_ = {};
}

TZorvWUA::TRunCount::TRunCount(TZorvWUA& client)
    : client_(client),
      outer_(std::exchange(client.run_events_, {client.on_override_download_urls, client.on_wua_step})) {
  ++client_.runs_;
}

TZorvWUA::TRunCount::~TRunCount() {
  client_.run_events_ = std::move(outer_);
  if (--client_.runs_ == 0 && std::exchange(client_.discard_after_runs_, false))
    client_.DiscardAgentObjects();
}

TZorvWUA::TRunEvents TZorvWUA::Events() const {
  return runs_ > 0 ? run_events_ : TRunEvents{on_override_download_urls, on_wua_step};
}

std::string TZorvWUA::IniFileName() {
  if (ini_file_name_.empty()) ini_file_name_ = JoinPath({BaseDir(), "zorv-get.ini"});
  return ini_file_name_;
}

std::string TZorvWUA::BaseDir() {
  if (base_dir_.empty()) base_dir_ = GetZorvBaseDir();
  return base_dir_;
}

void TZorvWUA::SetDBPath(const std::string& path) {
  if (std::exchange(db_path_, path) != path) local_db_.reset();
}

std::string TZorvWUA::DBPath() {
  if (db_path_.empty()) db_path_ = GetLocalDBPath();
  return db_path_;
}

std::string TZorvWUA::PersistentDir() {
  if (persistent_dir_.empty()) persistent_dir_ = JoinPath({BaseDir(), "private", "persistent"});
  return persistent_dir_;
}

TZorvWUAParams TZorvWUA::Params() {
  TZorvWUAParams params;
  params.LoadFromIni(THyxInifiles(IniFileName()), kWuaSection);
  return params;
}

// One reading of the file, so that another writer meanwhile cannot give the run parts of two versions.
TWuaRun TZorvWUA::StartRun(TWithRules with_rules) {
  const std::string path = IniFileName();
  const THyxInifiles ini(path);
  TWuaRun run{.db = Status(), .base_dir = BaseDir(), .enabled = enabled_};
  run.params.LoadFromIni(ini, kWuaSection);
  run.cache_dir = CacheDirIn(ini, run.base_dir);
  run.public_download_host = ini.ReadString(kWuaSection, "public_download_host");
  if (run.public_download_host.empty()) run.public_download_host = kPublicDownloadHost;
  run.repo = std::make_shared<TZorvRepo>();
  run.repo->Configure([](TRepoSettings& settings) { settings.name = kWuaSection; });
  LoadRepoSettings(*run.repo, ini, path);
  run.repo->Configure([&](TRepoSettings& settings) {
    settings.local_root_path = run.cache_dir;
    if (certificate_paths_)
      std::tie(settings.client_certificate, settings.client_private_key) = *certificate_paths_;
  });
  run.repo->SetOnGetRepoUrl(on_get_repo_url_);
  // The rules also store what they were made of, so only a run that decides with them makes them.
  if (with_rules == TWithRules::kYes) run.rules = BuildRules(run, ini);
  return run;
}

TZorvWUARules TZorvWUA::BuildRules(TWuaRun& run, const THyxInifiles& ini) {
  TZorvWUARules rules;
  rules.LoadFromIni(ini, kWuaSection);
  const TJsonArray packages = run.db.Database().QueryRows(
      "select package_uuid,package,version from zorv_localstatus where section='wsus' and "
      "install_status='OK' order by install_date");
  run.db.Store("rules_packages", packages);
  for (const TJson& package : packages) {
    const std::string uuid = package["package_uuid"].AsText();
    if (!IsSafeRelativePath(uuid)) {
      ZorvwuaLog().Log(sllWarning, "Bad persistent dir for package % {%}", package["package"].AsText(), uuid);
    } else if (const std::string file = JoinPath({PersistentDir(), uuid, "zorvwua_rules.json"});
               FileExists(file)) {
      rules.MergeFromFile(file);
    }
  }
  rules.default_allow = run.params.default_allow;
  return rules;
}

std::shared_ptr<TZorvLocalDB> TZorvWUA::LocalDB() {
  if (!local_db_) local_db_ = std::make_shared<TZorvLocalDB>(DBPath(), on_set_param_, bool(on_set_param_));
  return local_db_;
}

void TZorvWUA::SetOnZorvDbSetParam(TSetParamCallback handler) {
  on_set_param_ = std::move(handler);
  local_db_.reset();
}

void TZorvWUA::SetOnGetRepoUrl(TZorvRepo::TOnGetRepoUrl handler) { on_get_repo_url_ = std::move(handler); }

void TZorvWUA::SetCertificatePaths(const std::string& certificate, const std::string& private_key) {
  certificate_paths_ = {certificate, private_key};
}

TAgentValue TZorvWUA::Session(const TWuaRun& run) {
  if (session_.IsObject()) return session_;
  const TAgentValue session = host_->CreateAgentObject("Microsoft.Update.Session");
  session.Put("UserLocale", run.params.user_locale);
  session.Put("ClientApplicationID", "ZORVWua");
  return session_ = session;
}

void TZorvWUA::ReportStep(TLogEventLevel level, const std::string& text) {
  ZorvwuaLog().Log(level, "%", text);
  const auto report = Events().step;
  report ? report("", text) : WriteStandardOutput(text + "\n");
}

void TZorvWUA::ReportScanSettings(const TWuaRun& run, TScanSettings report) {
  if (report != TScanSettings::kRules)
    LogStep(sllInfo, "Scanning with params: \r\n%", JsonToText(run.params.AsJson()));
  const std::string rules = "Scanning with windows updates rules: \r\n" + JsonToText(run.Rules().AsJson());
  if (report == TScanSettings::kParamsAndLoggedRules) {
    ZorvwuaLog().Log(sllDebug, "%", rules);
  } else {
    LogStep(sllInfo, "%", rules);
  }
}

void TZorvWUA::NotifyServerStatus(bool force) {
  const auto notify = on_update_server_status;
  if (!notify) return;
  LogStep(sllInfo, "Updating workstation status on remote zorv server");
  notify(force);
}

}  // namespace zorv

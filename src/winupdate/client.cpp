#include "winupdate/client.h"

#include "base/json_text.h"
#include "common/base_dir.h"
#include "common/ini_file.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

// The client's own section overrides only the keys that it has, the proxy among them. All of them come from
// one reading of the file, so that another writer meanwhile cannot mix two versions.
void LoadRepoSettings(TZorvRepo& repo, const std::string& path) {
  const THyxInifiles ini(path);
  repo.LoadFromIni(ini, path, "global");
  const std::string global_proxy = repo.Settings().http_proxy;
  repo.LoadFromIni(ini, path, kWuaSection);
  if (!ini.ValueExists(kWuaSection, "http_proxy") &&
      ini.ReadBool(kWuaSection, "use_http_proxy_for_repo", true)) {
    repo.Configure([&](TRepoSettings& settings) { settings.http_proxy = global_proxy; });
  }
}

}  // namespace

TZorvWUA::TZorvWUA(const std::string& ini_file_name) { SetIniFileName(ini_file_name); }

void TZorvWUA::SetIniFileName(const std::string& name) {
  if (name == ini_file_name_) return;
  ini_file_name_ = name;
  DiscardAgentObjects();
  ResetParamsAndRules();
  local_db_.reset();
  base_dir_ = db_path_ = persistent_dir_ = "";
  enabled = IniReadBool(IniFileName(), kWuaSection, "enabled", true);
}

void TZorvWUA::DiscardAgentObjects() {
  updates_.clear();
  searcher_ = service_ = service_manager_ = session_ = {};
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

std::string TZorvWUA::CacheDir() {
  if (!cache_dir_.empty()) return cache_dir_;
  const THyxInifiles ini(IniFileName());
  cache_dir_ = ini.ReadString("global", "wua_cache_dir");
  if (cache_dir_.empty()) {
    cache_dir_ =
        JoinPath({ini.ReadString("global", "private_dir", JoinPath({BaseDir(), "private"})), "cache", "wua"});
  }
  return cache_dir_;
}

std::string TZorvWUA::PublicDownloadHost() {
  if (run_public_download_host_) return *run_public_download_host_;
  const std::string host = IniReadString(IniFileName(), kWuaSection, "public_download_host");
  return host.empty() ? "download.windowsupdate.com" : host;
}

TZorvWUAParams TZorvWUA::Params() {
  if (!params_) {
    TZorvWUAParams params;
    params.LoadFromIni(IniFileName(), kWuaSection);
    params_ = std::move(params);
  }
  return *params_;
}

std::shared_ptr<const TZorvWUARules> TZorvWUA::Rules() {
  if (!rules_) rules_ = std::make_shared<TZorvWUARules>(BuildRules());
  return rules_;
}

TZorvWUARules TZorvWUA::BuildRules() {
  TZorvWUARules rules;
  rules.LoadFromIni(IniFileName(), kWuaSection);
  const TJsonArray packages = LocalDB()->QueryRows(
      "select package_uuid,package,version from zorv_localstatus where section='wsus' and "
      "install_status='OK' order by install_date");
  Store("rules_packages", packages);
  for (const TJson& package : packages) {
    const std::string uuid = package["package_uuid"].AsText();
    if (!IsSafeRelativePath(uuid)) {
      ZorvwuaLog().Log(sllWarning, "Bad persistent dir for package % {%}", package["package"].AsText(), uuid);
    } else if (const std::string file = JoinPath({PersistentDir(), uuid, "zorvwua_rules.json"});
               FileExists(file)) {
      rules.MergeFromFile(file);
    }
  }
  rules.default_allow = Params().default_allow;
  return rules;
}

// The file may have changed under the same name: what was read from it is read again.
void TZorvWUA::ResetParamsAndRules() {
  reload_after_runs_ = runs_ > 0;
  if (reload_after_runs_) return;
  params_.reset();
  rules_.reset();
  repo_.reset();
  cache_dir_.clear();
}

// Counted first, so that an event of the start, such as a store of the rules, cannot reload either.
TZorvWUA::TRunScope::TRunScope(TZorvWUA& client, TWithRules with_rules) : client_(client) {
  const bool outermost = client_.runs_++ == 0;
  try {
    if (outermost) {
      client_.Params();
      client_.Repo();
      client_.run_public_download_host_ = client_.PublicDownloadHost();
      client_.run_enabled_ = client_.enabled;
    }
    // The rules also store what they were made of, so only a run that decides with them makes them.
    if (with_rules == TWithRules::kYes) client_.Rules();
  } catch (...) {
    End();
    throw;
  }
}

TZorvWUA::TRunScope::~TRunScope() { End(); }

void TZorvWUA::TRunScope::End() {
  if (--client_.runs_ > 0) return;
  client_.run_public_download_host_.reset();
  client_.run_enabled_.reset();
  client_.run_database_failure_.reset();
  if (std::exchange(client_.reload_after_runs_, false)) client_.ResetParamsAndRules();
}

std::shared_ptr<TZorvLocalDB> TZorvWUA::LocalDB() {
  if (!local_db_) local_db_ = std::make_shared<TZorvLocalDB>(DBPath(), on_set_param_, bool(on_set_param_));
  return local_db_;
}

void TZorvWUA::SetOnZorvDbSetParam(TSetParamCallback handler) {
  on_set_param_ = std::move(handler);
  local_db_.reset();
}

std::shared_ptr<TZorvRepo> TZorvWUA::Repo() {
  if (repo_) return repo_;
  auto repo = std::make_shared<TZorvRepo>();
  repo->Configure([](TRepoSettings& settings) { settings.name = kWuaSection; });
  LoadRepoSettings(*repo, IniFileName());
  repo->Configure([&](TRepoSettings& settings) {
    settings.local_root_path = CacheDir();
    if (certificate_paths_)
      std::tie(settings.client_certificate, settings.client_private_key) = *certificate_paths_;
  });
  repo->SetOnGetRepoUrl(on_get_repo_url_);
  return repo_ = repo;
}

void TZorvWUA::SetOnGetRepoUrl(TZorvRepo::TOnGetRepoUrl handler) {
  on_get_repo_url_ = std::move(handler);
  DropRepo();
}

void TZorvWUA::SetCertificatePaths(const std::string& certificate, const std::string& private_key) {
  certificate_paths_ = {certificate, private_key};
  DropRepo();
}

void TZorvWUA::DropRepo() {
  if (runs_ > 0) {
    reload_after_runs_ = true;
  } else {
    repo_.reset();
  }
}

TAgentValue TZorvWUA::Session() {
  if (session_.IsObject()) return session_;
  const TAgentValue session = host_->CreateAgentObject("Microsoft.Update.Session");
  session.Put("UserLocale", Params().user_locale);
  session.Put("ClientApplicationID", "ZORVWua");
  return session_ = session;
}

void TZorvWUA::ReportStep(TLogEventLevel level, const std::string& text) {
  ZorvwuaLog().Log(level, "%", text);
  const auto report = on_wua_step;
  report ? report("", text) : WriteStandardOutput(text + "\n");
}

void TZorvWUA::ReportScanSettings(TScanSettings report) {
  if (report != TScanSettings::kRules)
    LogStep(sllInfo, "Scanning with params: \r\n%", JsonToText(Params().AsJson()));
  const std::string rules = "Scanning with windows updates rules: \r\n" + JsonToText(Rules()->AsJson());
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

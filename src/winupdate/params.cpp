#include "winupdate/params.h"

#include "base/json_text.h"
#include "base/owners.h"
#include "common/base_dir.h"
#include "common/date_texts.h"
#include "common/ini_file.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "winupdate/log.h"

namespace zorv {
namespace {

template <class Params, class Visit>
void ForEachField(Params& params, Visit visit) {
  visit("filter", params.filter);
  visit("download_scheduling", params.download_scheduling);
  visit("install_scheduling", params.install_scheduling);
  visit("install_delay", params.install_delay);
  visit("postboot_delay", params.postboot_delay);
  visit("user_locale", params.user_locale);
  visit("scan_service", params.scan_service);
  visit("wsus_server", params.wsus_server);
  visit("proxy_cmd", params.proxy_cmd);
  visit("direct_download", params.direct_download);
  visit("use_downloader", params.use_downloader);
  visit("default_allow", params.default_allow);
  visit("include_potentially_superseded_updates", params.include_potentially_superseded_updates);
}

}  // namespace

void TZorvWUAParams::LoadFromIni(const THyxInifiles& ini, std::string_view section) {
  if (!ini.SectionExists(section)) return;
  *this = {};
  ForEachField(
      *this,
      TOverloaded{[&](const char* key, std::string& field) { field = ini.ReadString(section, key, field); },
                  [&](const char* key, int32_t& field) { field = ini.ReadInteger(section, key, field); },
                  [&](const char* key, bool& field) { field = ini.ReadBool(section, key, field); }});
  Normalize();
}

void TZorvWUAParams::LoadFromDB(TZorvLocalDB& database) {
  const TJson stored = StoredDocument(database, "zorvwua_params");
  ForEachField(*this, TOverloaded{[&](const char* key, std::string& field) {
                                    if (stored.Members().Has(key)) field = stored[key].AsText();
                                  },
                                  [&](const char* key, int32_t& field) {
                                    field = static_cast<int32_t>(stored[key].AsInteger().value_or(field));
                                  },
                                  [&](const char* key, bool& field) {
                                    field = stored[key].AsBoolean().value_or(field);
                                  }});
  Normalize();
}

void TZorvWUAParams::Normalize() {
  if (filter.empty()) filter = kDefaultFilter;
  if (scan_service.empty()) scan_service = "OFFLINE";
  if (scan_service == "WU") wsus_server.clear();
  if (scan_service != "WSUS") return;
  if (wsus_server.empty()) wsus_server = "http://127.0.0.1:8098";
  if (proxy_cmd.empty()) {
    proxy_cmd =
        Format(R"("%" "%")", HostExecutablePath(), JoinPath({GetZorvBaseDir(), "zorvwua", "proxylocal.py"}));
  }
  use_downloader = true;
  direct_download = false;
}

TJsonObject TZorvWUAParams::AsJson() const {
  TJsonObject members;
  ForEachField(*this, [&](const char* key, const auto& field) { members.Set(key, field); });
  return members;
}

bool TZorvWUAParams::IsInstallDelayed(const TAgentValue& update, TDateTime now) const {
  if (install_delay.empty()) return false;
  try {
    const std::chrono::seconds delay(DurationToSeconds(install_delay));
    return now < update.Date("LastDeploymentChangeTime") + delay;
  } catch (const EConvertError& error) {
    ZorvwuaLog().Log(sllError, "Bad time install_delay: % %", install_delay, error.what());
    return true;
  }
}

TJson StoredDocument(TZorvLocalDB& database, std::string_view name) {
  return TryParseJson(database.GetParamText(name)).value_or(TJson());
}

}  // namespace zorv

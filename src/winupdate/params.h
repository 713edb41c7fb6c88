#pragma once

#include "common/ini_file.h"
#include "common/local_db.h"
#include "winupdate/agent.h"

namespace zorv {

inline constexpr char kWuaSection[] = "zorvwua";

// How updates are scanned and fetched. Fields are named as their keys in the settings file.
struct TZorvWUAParams {
  static constexpr char kDefaultFilter[] = "Type='Software' or Type='Driver'";

  // A missing section changes nothing.
  void LoadFromIni(const THyxInifiles& ini, std::string_view section);
  void LoadFromDB(TZorvLocalDB& database);
  void Normalize();
  TJsonObject AsJson() const;

  bool IsOffline() const { return scan_service.empty() || scan_service == "OFFLINE"; }
  // A delay that cannot be read holds back every update.
  bool IsInstallDelayed(const TAgentValue& update, TDateTime now) const;

  std::string filter = kDefaultFilter;
  std::string download_scheduling;
  std::string install_scheduling;
  std::string install_delay;
  std::string postboot_delay = "10m";
  int32_t user_locale = 1033;
  std::string scan_service;
  std::string wsus_server;
  std::string proxy_cmd;
  bool direct_download = false;
  bool use_downloader = false;
  bool default_allow = false;
  bool include_potentially_superseded_updates = false;
};

// A document that the host agent has stored, as JSON or as a text that holds JSON.
TJson StoredDocument(TZorvLocalDB& database, std::string_view name);

}  // namespace zorv

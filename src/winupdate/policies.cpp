#include "winupdate/client.h"

namespace zorv {
namespace {

constexpr char kUpdateKey[] = R"(SOFTWARE\Policies\Microsoft\Windows\WindowsUpdate)";
constexpr char kAuKey[] = R"(SOFTWARE\Policies\Microsoft\Windows\WindowsUpdate\AU)";
constexpr char kGwxKey[] = R"(SOFTWARE\Policies\Microsoft\Windows\Gwx)";
constexpr char kAutoUpdateKey[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update)";
constexpr char kOlderPolicyKey[] = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Policies\WindowsUpdate)";
constexpr char kServiceKey[] = R"(SYSTEM\CurrentControlSet\services\wuauserv)";

struct TPolicy {
  const char* key;
  const char* name;
  int value = 1;
};

constexpr TPolicy kNoAutomaticUpdates[] = {{kGwxKey, "DisableGwx"},
                                           {kUpdateKey, "SetDisableUXWUAccess"},
                                           {kAuKey, "NoAutoUpdate"},
                                           {kAuKey, "AUOptions"},
                                           {kAuKey, "NoAutoRebootWithLoggedOnUsers"}};

constexpr TPolicy kOwnSource[] = {{kUpdateKey, "DisableWindowsUpdateAccess"},
                                  {kAuKey, "UseWUServer"},
                                  {kUpdateKey, "AcceptTrustedPublisherCerts"},
                                  {kAuKey, "DoNotEnforceEnterpriseTLSCertPinningForUpdateDetection"},
                                  {kUpdateKey, "DoNotConnectToWindowsUpdateInternetLocations"},
                                  {kUpdateKey, "DisableDualScan"},
                                  {kUpdateKey, "UseUpdateClassPolicySource"},
                                  {kUpdateKey, "SetPolicyDrivenUpdateSourceForFeatureUpdates"},
                                  {kUpdateKey, "SetPolicyDrivenUpdateSourceForQualityUpdates"},
                                  {kUpdateKey, "SetPolicyDrivenUpdateSourceForDriverUpdates"},
                                  {kUpdateKey, "SetPolicyDrivenUpdateSourceForOtherUpdates"},
                                  {kAuKey, "FillEmptyContentUrls"},
                                  {kAuKey, "SetProxyBehaviorForUpdateDetection", 0}};

constexpr TPolicy kMicrosoftSource[] = {{kUpdateKey, "DisableWindowsUpdateAccess", 0},
                                        {kAuKey, "UseWUServer", 0}};

void WritePolicies(IUpdateHost& host, std::span<const TPolicy> policies) {
  for (const TPolicy& policy : policies) host.WriteValue(policy.key, policy.name, policy.value);
}

int64_t ReadInteger(IUpdateHost& host, const char* key, const char* name) {
  return host.ReadValue(key, name).AsInteger().value_or(0);
}

}  // namespace

void TZorvWUA::ApplySettingsToHost() {
  try {
    if (enabled_) {
      LogStep(sllInfo, "Disabling Windows auto update service, using ZorvWUA instead");
      DisableMsWindowsUpdateService();
    } else {
      LogStep(sllInfo, "Enabling Windows update service");
      EnableMsWindowsUpdateService(false);
    }
  } catch (const std::exception& error) {
    LogStep(sllError, "Unable to set zorvwua policies: %", error.what());
  }
}

bool TZorvWUA::EnableMsWindowsUpdateService(bool force) {
  // Without our own mark, the policies are somebody else's.
  if (force || ReadInteger(*host_, kUpdateKey, "SetDisableUXWUAccess") == 1) {
    host_->WriteValue(kAutoUpdateKey, "AUOptions", 2);
    host_->DeleteKey(kOlderPolicyKey);
    host_->DeleteKey(kUpdateKey);
  }
  host_->SetStartType(TServiceStartType::Automatic);
  return host_->StartUpdateService();
}

void TZorvWUA::DisableMsWindowsUpdateService() {
  const TZorvWUAParams params = Params();
  WritePolicies(*host_, kNoAutomaticUpdates);
  if (params.IsOffline() || params.scan_service == "WSUS") {
    WritePolicies(*host_, kOwnSource);
    const std::string server = params.IsOffline() ? "https://127.0.0.1" : params.wsus_server;
    for (const char* name : {"WUServer", "WUStatusServer", "UpdateServiceUrlAlternate"}) {
      if (!server.empty()) host_->WriteValue(kUpdateKey, name, server);
    }
  } else {
    WritePolicies(*host_, kMicrosoftSource);
  }
  host_->SetStartType(TServiceStartType::Disabled);
  host_->StopUpdateService();
}

TJsonObject TZorvWUA::GetWuauservStatus() {
  const std::string version = host_->LibraryVersion("wuapi.dll");
  if (version.empty()) throw EError("Unable to load version informations of wuapi.dll");
  TJsonObject status{{"start_mode", ReadInteger(*host_, kServiceKey, "Start")},
                     {"running", host_->ServiceState() == TServiceState::Running},
                     {"gwx_disable", ReadInteger(*host_, kGwxKey, "DisableGwx")},
                     {"reboot_needed", host_->IsRebootPending()},
                     {"agent_version", version}};
  if (host_->KeyExists(kUpdateKey)) {
    status.Set("wu_server", host_->ReadValue(kUpdateKey, "WUServer").AsText());
    status.Set("disable_os_upgrade", ReadInteger(*host_, kUpdateKey, "DisableOSUpgrade"));
    status.Set("disable_windows_update_access",
               ReadInteger(*host_, kUpdateKey, "DisableWindowsUpdateAccess"));
  }
  if (host_->KeyExists(kAuKey)) {
    status.Set("use_wuserver", ReadInteger(*host_, kAuKey, "UseWUServer"));
    status.Set("au_options", ReadInteger(*host_, kAuKey, "AUOptions"));
  }
  return status;
}

}  // namespace zorv

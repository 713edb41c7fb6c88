#include "base/json_text.h"
#include "common/run.h"
#include "platform/paths.h"
#include "winupdate/client.h"
#include "winupdate/error_texts.h"
#include "winupdate/records.h"
#include "winupdate/tools.h"

namespace zorv {
namespace {

// From Windows Server 2008 R2 on, which has the version of Windows 7.
bool RemovesWithDism(const TWindowsVersion& version) {
  return std::tuple(version.major, version.minor, version.is_server) > std::tuple(6U, 1U, false);
}

void RunRemoval(IUpdateHost& host, const std::string& program, const TStrings& arguments,
                std::chrono::minutes timeout) {
  try {
    host.RunTool(program, arguments, timeout);
  } catch (const EOSError& error) {
    if (error.Code() != kExitRestartRequired) throw;
  }
}

// Gives the texts of what failed.
TStrings RemoveUpdates(TZorvWUA& client, const TAgentValues& updates) {
  IUpdateHost& host = client.Host();
  const bool with_dism = RemovesWithDism(host.Version());
  const TJsonObject packages = with_dism ? GetKbDismNames(host) : TJsonObject();
  TStrings errors;
  const auto fail = [&](const std::string& text) {
    errors.push_back(text);
    client.LogStep(sllWarning, "Unable to uninstall %", text);
  };
  for (const TAgentValue& update : updates) {
    TStrings numbers;
    try {
      numbers = update.Texts("KBArticleIDs");
      for (const std::string& number : numbers) {
        const std::string name = "kb" + ToLower(number);
        if (!with_dism) {
          RunRemoval(host, JoinPath({host.SystemFolder(), "wusa.exe"}),
                     {"/kb:" + number, "/uninstall", "/Quiet", "/NoRestart"}, std::chrono::hours(1));
        } else if (packages.Has(name)) {
          RunRemoval(host, DismPath(host),
                     {"/Online", "/Remove-Package", "/PackageName:" + packages[name].AsText(), "/Quiet",
                      "/NoRestart"},
                     std::chrono::minutes(15));
        } else {
          fail(Format("% is not available for uninstallation", name));
        }
      }
    } catch (const std::exception& error) {
      fail(Format("% / % : %", UpdateId(update), JsonToText(numbers), WuaExceptionText(error)));
    }
  }
  return errors;
}

}  // namespace

TStrings TZorvWUA::UninstallUpdates(const TStrings& update_ids) {
  if (update_ids.empty()) {
    LogStep(sllInfo, "No update specified to uninstall, exit");
    return {};
  }
  return WithRun(TWithRules::kYes, [&](TWuaRun& run) {
    LogStep(sllInfo, "Start of Windows updates uninstall for: %", JsonToText(update_ids));
    ReportScanSettings(run, TScanSettings::kParamsAndLoggedRules);
    return ThenNotifyServerStatus(false, [&] {
      TStrings keys;
      try {
        run.db.Store("status", "UNINSTALL");
        TAgentValues selected;
        for (const TAgentValue& update : SearchUpdates(run)) {
          if (!update.Flag("IsInstalled") || !IsListed(update, update_ids)) continue;
          LogStep(sllInfo, "Adding % to the list of updates to uninstall...", UpdateId(update));
          update.Put("IsHidden", true);
          selected.push_back(update);
          keys.push_back(UpdateKey(update));
        }
        const TStrings errors = selected.empty() ? TStrings() : RemoveUpdates(*this, selected);
        errors.empty() ? run.db.Store("status", "PENDING_REBOOT") : run.db.StoreError(errors);
      } catch (const std::exception& error) {
        run.db.StoreError(WuaExceptionText(error));
        LogStep(sllError, "ERROR uninstalling update: %", WuaExceptionText(error));
      }
      return keys;
    });
  });
}

}  // namespace zorv

#include "common/log_setup.h"

#include "common/base_dir.h"
#include "platform/account.h"
#include "platform/console.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

constexpr TLogEventLevels kErrorLevels = {sllError, sllLastError, sllException, sllExceptionOS, sllDDDError};

TLogEventLevels FamilyLevels(std::string_view word) {
  if (word == "trace") return kAllLogLevels;
  if (word == "debug") return kAllLogLevels - TLogEventLevels{sllTrace, sllExceptionOS};
  if (word == "info") return kErrorLevels + TLogEventLevels{sllInfo, sllWarning};
  if (word == "warning") return kErrorLevels + TLogEventLevels{sllWarning};
  if (word == "critical") return kErrorLevels;
  return {sllError, sllLastError, sllException};
}

// The option takes the families' words; its "debug" and "info" keep what they always gave, and an unknown
// word gives the errors.
TLogEventLevels DefaultFamilyLevels(std::string_view word) {
  if (word == "debug") return kAllLogLevels - TLogEventLevels{sllException, sllExceptionOS};
  if (word == "info") return {sllError, sllLastError, sllStackTrace, sllInfo, sllWarning};
  if (TextInList(word, {"trace", "warning", "critical"})) return FamilyLevels(word);
  return kErrorLevels;
}

std::string AccountLogFolder() {
  std::string folder = IsLocalSystemAccount() ? JoinPath({GetZorvBaseDir(), "log"})
                                              : JoinPath({GetLocalAppDataDir(), HostProgramName(), "log"});
  try {
    EnsureFolder(folder);
    return folder;
  } catch (const EError&) {
    return SystemLogFolder();
  }
}

}  // namespace

void ConfigureLogging(std::string_view level) {
  if (level.empty()) return;
  EnsureConsole();
  DefaultLog().SetFile(JoinPath({SystemLogFolder(), HostProgramName() + ".log"}));
  DefaultLog().SetLevels(DefaultFamilyLevels(level));
}

void SetLogFamilyLevel(TLogFamily& family, std::string_view level, std::string_view file_name,
                       std::string folder) {
  folder = WithTrailingSeparator(folder.empty() ? AccountLogFolder() : folder);
  const std::string name = file_name.empty() ? HostProgramName() : std::string(WithoutExtension(file_name));
  family.SetFile(folder + name + ".log");
  if (level.empty()) return;

  const TLogEventLevels levels = FamilyLevels(level);
  family.SetLevels(levels, &family == &DefaultLog() ? levels : DefaultLog().Levels());
  if (level == "debug") {
    WriteStandardOutput(
        Format("[DEBUG] Logging % with level=% to %%.log\n", family.Name(), level, folder, name));
  }
}

}  // namespace zorv

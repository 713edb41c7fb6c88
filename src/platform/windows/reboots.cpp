#include "platform/reboots.h"

#include "platform/windows/registry.h"

namespace zorv {
namespace {

struct TRebootSign {
  std::string_view key;
  bool (TRegistryKey::*has)(std::string_view) const;
  std::string_view name;
  std::string_view reason;
  bool is_file_rename = false;
};

constexpr std::string_view kSessionManager = R"(SYSTEM\CurrentControlSet\Control\Session Manager)";

constexpr TRebootSign kSigns[] = {
    {R"(SOFTWARE\Microsoft\Windows\CurrentVersion\WindowsUpdate\Auto Update)", &TRegistryKey::HasSubkey,
     "RebootRequired", "WindowsUpdates"},
    {R"(SOFTWARE\Microsoft\Updates)", &TRegistryKey::HasValue, "UpdateExeVolatile", "WindowsUpdates"},
    {R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Component Based Servicing)", &TRegistryKey::HasSubkey,
     "RebootPending", "Component Based Servicing"},
    {kSessionManager, &TRegistryKey::HasValue, "PendingFileRenameOperations", "PendingFileRenameOperations",
     true},
    {kSessionManager, &TRegistryKey::HasValue, "PendingFileRenameOperations2", "PendingFileRenameOperations2",
     true},
};

}  // namespace

std::chrono::seconds SystemUptime() { return std::chrono::seconds(GetTickCount64() / 1000); }

TStrings GetPendingRebootReasons(bool with_file_renames) {
  TStrings reasons;
  for (const TRebootSign& sign : kSigns) {
    if (sign.is_file_rename && !with_file_renames) continue;
    if ((TRegistryKey::Open(sign.key).*sign.has)(sign.name)) reasons.emplace_back(sign.reason);
  }
  return reasons;
}

}  // namespace zorv

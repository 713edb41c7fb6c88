#include "crypto/ca_bundle.h"

#include "common/base_dir.h"
#include "common/log.h"
#include "platform/account.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/wow64.h"

namespace zorv {
namespace {

constexpr auto kMaxAge = std::chrono::hours(4);
constexpr int64_t kMinUsableSize = 10;

// `text` keeps the export for a second call.
void RefreshBundle(const std::string& path, std::string& text) {
  const std::optional<TFileStatus> old = FileStatus(path);
  const bool usable = old && old->kind == TFileKind::File && old->size >= kMinUsableSize;
  if (usable && NowUtc() - old->modified <= kMaxAge) return;
  try {
    if (text.empty()) text = SystemStoreToPem("ROOT") + SystemStoreToPem("CA");
    if (std::ssize(text) < kMinUsableSize) throw EError("The system's certificate stores are empty");
    EnsureFolder(std::string(ParentPath(path)));
    StringToFile(path, text);
  } catch (const EError& error) {
    const std::string message =
        Format("Unable to export the system's certificates to %: %", path, error.what());
    if (!usable) throw EZorvException(message);
    DefaultLog().Log(sllWarning, "%", message);
  }
}

std::string ChooseBundle() {
  const std::string base = GetZorvBaseDir();
  for (const std::string& path : {JoinPath({base, "lib", "site-packages", "certifi", "cacert.pem"}),
                                  JoinPath({base, "ssl", "server", "cacert.pem"})}) {
    if (FileExists(path)) return path;
  }
  return ExportSystemCertStoresToPem();
}

}  // namespace

std::string GetSystemCABundlePath(bool use_system_stores) {
  const TLogScope scope(DefaultLog(), "GetSystemCABundlePath");
  if (use_system_stores) return ExportSystemCertStoresToPem();
  std::string path = ChooseBundle();
  DefaultLog().Log(sllInfo, "GetSystemCABundlePath: %", path);
  return path;
}

std::string ExportSystemCertStoresToPem() {
  static const bool is_local_system = IsLocalSystemAccount();
  std::string path = is_local_system ? JoinPath({GetZorvBaseDir(), "ssl", "server", "system-cacert.pem"})
                                     : JoinPath({GetLocalAppDataDir(), ".certifi", "system-cacert.pem"});
  std::string text;
  RefreshBundle(path, text);
  if (is_local_system) return path;
  // A profile below System32 is two folders, one for 32-bit programs and one for the rest. Both get the file.
  const TWow64RedirectionOff native_view;
  RefreshBundle(path, text);
  return path;
}

}  // namespace zorv

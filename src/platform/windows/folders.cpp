#include "platform/folders.h"

#include "platform/windows/win32.h"

#include <shlobj.h>

#include "platform/paths.h"
#include "platform/system_error.h"

namespace zorv {
namespace {

std::string KnownFolder(const KNOWNFOLDERID& folder) {
  TOwnedHandle<wchar_t*, CoTaskMemFree> path;
  const HRESULT result = SHGetKnownFolderPath(folder, KF_FLAG_DONT_VERIFY, nullptr, path.Receive());
  if (FAILED(result)) throw ESystemError("Unable to find a folder of the system", result);
  return FromWide(path.Get());
}

}  // namespace

std::string UserConfigFolder() { return KnownFolder(FOLDERID_LocalAppData); }
std::string GetLocalAppDataDir() { return GetSpecialFolder(CSIDL_LOCAL_APPDATA); }
std::string RoamingAppDataFolder() { return GetSpecialFolder(CSIDL_APPDATA); }
std::string CommonAppDataFolder() { return KnownFolder(FOLDERID_ProgramData); }

std::string SystemTempFolder() {
  return JoinPath(
      {FromWide(ReadWideText([](wchar_t* text, DWORD size) { return GetTempPathW(size, text); }))});
}

// Not in the common application data, where any account could plant a link under the log's name.
std::string SystemLogFolder() { return JoinPath({GetLocalAppDataDir(), "log"}); }

std::string GetSystemDir() { return FromWide(ReadWideText(GetSystemDirectoryW)); }

std::string GetSpecialFolder(int kind) {
  wchar_t path[MAX_PATH];
  const HRESULT result =
      SHGetFolderPathW(nullptr, kind | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path);
  return result == S_OK ? FromWide(path) : "";
}

}  // namespace zorv

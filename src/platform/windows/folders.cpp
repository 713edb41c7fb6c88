#include "platform/folders.h"

#include "platform/windows/win32.h"

#include <shlobj.h>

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

}  // namespace zorv

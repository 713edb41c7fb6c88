#include "archive/sevenzip.h"
#include "archive/unzip.h"
#include "base/format.h"
#include "common/base_dir.h"
#include "module/functions.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "python/interpreter_lock.h"

namespace zorv::py {

PyRef Unzip(const TArguments& call) {
  std::string zip_path, target;
  PyObject* filenames = nullptr;
  TUnzipOptions options;
  call.Parse(
      "s|zOp:unzip(zipfn: str, target: Optional[str] = None, filenames: List[str] = None, "
      "extract_with_full_paths: bool = True): List[str]",
      {"zipfn", "target", "filenames", "extract_with_full_paths"}, zip_path, target, filenames,
      options.full_paths);
  if (!IsAbsent(filenames)) options.masks = RawUtf8ArrayFromPy(filenames);
  return StringArrayToPy(zorv::Unzip(zip_path, target.empty() ? AbsolutePath(".") : target, options));
}

PyRef SevenzipExtractAll(const TArguments& call) {
  std::string archive, target, library;
  call.Parse(
      "s|ss:sevenzip_extract_all(file_to_extract: str, target: str=', sevenzip_dll_path: str=') -> "
      "None\r\nExtract all from a compressed file (windows only)",
      {"file_to_extract", "target", "sevenzip_dll_path"}, archive, target, library);
  if (archive.empty()) throw EError("file_to_extract can not be empty");
  if (!FileExists(archive)) throw EError(Format("No file found at file_to_extract %", archive));
  if (!target.empty() && !FolderExists(target)) throw EError(Format("No folder found at target %", target));
  if (!library.empty() && !FileExists(library))
    throw EError(Format("No dll file found at sevenzip_dll_path %", library));
  if (library.empty()) library = JoinPath({zorv::GetZorvBaseDir(), "DLLs", "7z-x86.dll"});
  const T7zTarget kind = target.empty() ? T7zTarget::Default : T7zTarget::Given;
  if (target.empty()) {
    // Of an archive named "...7z", the rest would be the folder above.
    target = WithoutExtension(archive);
    if (TextInList(FileName(target), {"", ".", ".."}))
      throw EError("No folder can be named after file_to_extract");
  }
  WithoutInterpreterLock([&] { zorv::SevenzipExtractAll(archive, target, library, kind); });
  return None();
}

}  // namespace zorv::py

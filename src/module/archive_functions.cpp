#include "archive/unzip.h"
#include "module/functions.h"
#include "platform/paths.h"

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

}  // namespace zorv::py

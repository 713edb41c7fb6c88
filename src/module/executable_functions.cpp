#include "config/json_config.h"
#include "crypto/executable/properties.h"
#include "crypto/executable/stuffing.h"
#include "module/functions.h"
#include "platform/files.h"

namespace zorv::py {
namespace {

std::string CarriedText(const TBuffer& path) {
  try {
    return UnescapeZeroBytes(FindStuffExeCertificate(CStringFromBytes(path.Bytes())));
  } catch (const EUnsignedExe&) {
    return "";
  }
}

}  // namespace

PyRef StuffExeCertificate(const TArguments& call) {
  TBuffer source, target, data;
  call.Parse("s*s*s*:stuff_exe_certificate(filename:str, stuffed_filename:str, data:bytes)->bool", source,
             target, data);
  const std::string new_file = CStringFromBytes(target.Bytes());
  zorv::StuffExeCertificate(CStringFromBytes(source.Bytes()), new_file, UnescapeZeroBytes(data.Bytes()));
  if (FileStatus(new_file).value_or(TFileStatus()).size == 0) {
    throw EError("Target file is empty. Something went wrong. Perhaps the source file is not signed.");
  }
  return BooleanToPy(true);
}

PyRef GetExeCertificateStuff(const TArguments& call) {
  TBuffer path;
  call.Parse("s*:get_exe_certificate_stuff(exefilename:str) -> bytes", path);
  return BytesToPy(CarriedText(path));
}

PyRef GetExeConfigDescriptions(const TArguments& call) {
  TBuffer path;
  call.Parse("s*:get_exe_config_descriptions(exefilename:str) -> bytes", path);
  return StringArrayToPy(DescribeJsonConfigs(CarriedText(path)));
}

PyRef GetPefileProperties(const TArguments& call) {
  std::string path;
  call.Parse("s:get_pefile_properties(exe_filename: str) -> dict", {"exe_filename"}, path);
  return VariantToPy(GetPeFileProperties(path));
}

}  // namespace zorv::py

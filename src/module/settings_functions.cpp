#include "base/format.h"
#include "common/base_dir.h"
#include "common/ini_file.h"
#include "common/settings.h"
#include "module/functions.h"
#include "platform/files.h"

namespace zorv::py {

PyRef GetZorvBaseDir(const TArguments&) { return StringToPy(zorv::GetZorvBaseDir()); }

PyRef SetZorvBaseDir(const TArguments& call) {
  std::string folder;
  call.Parse("s:set_zorv_base_dir(adir: str)", {"adir"}, folder);
  if (folder.empty()) throw EError("adir can not be empty");
  if (!FolderExists(folder)) throw EError("adir does not exist");
  zorv::SetZorvBaseDir(folder);
  return None();
}

PyRef GetZorvConfigfilename(const TArguments&) { return StringToPy(CachedZorvConfigFileName()); }

PyRef SetZorvConfigfilename(const TArguments& call) {
  std::string path = CachedZorvConfigFileName();
  call.Parse(
      "|s:set_zorv_configfilename(adir: str)\r\nInitialize the internal zorvsettings to defaults and load "
      "them "
      "with this config inifile and section [global]",
      {"config_filename"}, path);
  if (!IniFileExists(path)) {
    const std::optional<TFileStatus> there = FileStatus(path);
    if (!there) throw EError("config_filename does not exist");
    if (there->kind == TFileKind::Folder) throw EError(Format("config_filename % is a folder", path));
    throw EError(Format("config_filename % is a pipe, a device or a socket", path));
  }
  TZorvSettings settings;
  settings.LoadFromIniFile(path);
  SetZorvConfigFileName(path);
  SetZorvSettings(std::move(settings));
  return StringToPy(path);
}

PyRef GetZorvsettings(const TArguments&) { return VariantToPy(ZorvSettings().AsJson()); }

}  // namespace zorv::py

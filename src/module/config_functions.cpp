#include "base/json_text.h"
#include "config/json_config.h"
#include "module/functions.h"
#include "python/interpreter_lock.h"

namespace zorv::py {
namespace {

void CheckJsonGiven(const TBuffer& json) {
  if (json.Bytes().empty()) throw EError("Empty json_config_data");
}

void CheckGiven(const TBuffer& json, const std::optional<std::string>& name) {
  CheckJsonGiven(json);
  if (!name) throw EError("No config_name");
}

}  // namespace

PyRef ApplyJsonConfigByConfigName(const TArguments& call) {
  TBuffer json;
  std::optional<std::string> name;
  std::string hash, ini_path;
  bool clean_up = false;
  call.Parse(
      "s*|zzpz:apply_json_config_by_config_name(json_config_data:str, config_name:str=None, check_hash: "
      "str=None; cleanup_config: bool=False, ini_filename:str=None) -> bool",
      {"json_config_data", "config_name", "check_hash", "cleanup_config", "ini_filename"}, json, name, hash,
      clean_up, ini_path);
  CheckGiven(json, name);
  // Another thread of this process may hold the settings file's lock.
  const TLockReleasedInWaits waits;
  return BooleanToPy(ApplyJsonConfigByName(json.Bytes(), *name, hash, ini_path, clean_up));
}

PyRef InstallJsonConfigCertificates(const TArguments& call) {
  TBuffer json;
  std::optional<std::string> name;
  std::string folder;
  call.Parse(
      "s*|zz:install_json_config_certificates(json_config_data: str, config_name:str=None, "
      "authorized_certs_dir:str=None) -> List[str]",
      {"json_config_data", "config_name", "authorized_certs_dir"}, json, name, folder);
  CheckGiven(json, name);
  TJson config = TryParseJson(json.Bytes()).value_or(TJson());
  if (!config.IsObject()) throw EError("Bad json data. Must be valid json dict");
  return StringArrayToPy(zorv::InstallJsonConfigCertificates(*config.If<TJsonObject>(), *name, folder));
}

PyRef InstallJsonConfig(const TArguments& call) {
  TBuffer json;
  std::string name;
  int priority = -1;
  call.Parse(
      "s*|zi:install_json_config(json_config_data: str, config_name:str=None, priority:int=None) -> str\r\n"
      "install the json config file and embedded certificates",
      {"json_config_data", "config_name", "priority"}, json, name, priority);
  try {
    CheckJsonGiven(json);
    if (!TryParseJson(json.Bytes())) throw EError("Bad json config data. Must be valid json dict");
    return StringToPy(zorv::InstallJsonConfig(json.Bytes(), name, priority));
  } catch (const std::exception& error) {
    throw EValueError(error.what());
  }
}

PyRef RemoveJsonConfig(const TArguments& call) {
  std::string name;
  call.Parse(
      "s:remove_json_config(config_name:str=None) -> str\r\nremove the json config file and associated "
      "certificates",
      {"config_name"}, name);
  return StringArrayToPy(zorv::RemoveJsonConfig(name));
}

}  // namespace zorv::py

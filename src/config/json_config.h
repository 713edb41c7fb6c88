// JSON configurations: sections of settings, with the certificates that they need, sent by the management
// side. Folders come from the agent's settings. A name that could leave its folder raises.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace zorv {

// An empty folder is the configurations folder.
std::string JsonConfigFilePath(std::string_view name, std::string_view folder = {});

// Replaces the configuration of that name, or else of its own "name", and its certificates. A negative
// priority is none. Gives the file's path; an empty one means that the earlier configuration is still there.
std::string InstallJsonConfig(std::string_view json, std::string name, int32_t priority = -1);

// Deletes the configuration and its certificates, and gives the paths that it has deleted.
TStrings RemoveJsonConfig(std::string_view name);

// Gives the paths written; failures are logged. Member names count with their case. An empty folder is the
// certificates folder. With `update`, each "verify_cert" that names a certificate becomes its path, or goes
// when there is no such certificate.
TStrings InstallJsonConfigCertificates(TJsonObject& config, std::string_view name, std::string folder = {},
                                       bool update = false);

// Writes the sections into an ini file, installs the certificates, and tells whether anything has changed.
// Cleaning up first drops those sections and every "*.crt" of the certificates folder.
// When it raises, no file has changed.
bool ApplyJsonConfigToIni(std::string_view json, const std::string& ini_path, bool clean_up);

// The same for the "content" of the configuration of that name in a JSON array, into the settings file when
// no other is given. A hash, when given, must be the content's SHA-256 in lower-case hexadecimal.
bool ApplyJsonConfigByName(std::string_view json_array, std::string_view name, std::string_view check_hash,
                           const std::string& ini_path, bool clean_up);

// One entry for each member, for people; of certificates only the names.
std::string DescribeJsonConfig(std::string_view json);

// The descriptions of the configurations in a JSON array or object; none for any other text.
TStrings DescribeJsonConfigs(std::string_view json);

}  // namespace zorv

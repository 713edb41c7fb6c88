// The installation folder, relative to which the module finds everything, and its settings file.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace zorv {

// The value of "--name=value", "/name=value", "-svalue" or "-s value" on the host's command line.
std::string GetCommandLineOption(std::string_view name, std::string_view short_name = {},
                                 std::string_view fallback = {});
// The same for any command line, which starts with the program's name.
std::string FindOption(std::span<const std::string> arguments, std::string_view name,
                       std::string_view short_name, std::string_view fallback);

// The folder that was set, else the option "zorvbasedir", else ZORVBASEDIR, else that of the host program.
std::string GetZorvBaseDir();
// Takes the folder as it is and resets the settings to their defaults. The settings file's name stays.
void SetZorvBaseDir(std::string folder);
std::string BaseDirOfExecutable(std::string_view executable);

// Once asked for, the name stays, also when the base directory changes.
std::string GetZorvConfigFileName();
void SetZorvConfigFileName(std::string path);
// Empty until the name has been set or asked for.
std::string CachedZorvConfigFileName();

// The host program's file name without its extension.
std::string HostProgramName();

// The host program's own folder among the current user's configuration folders.
std::string GetUserAppConfigDir();
// A program's folder in the user's roaming data; without a name, the host program's.
std::string GetUserAppDataDir(std::string_view application = {});
// Where 32-bit programs are installed.
std::string GetProgramFilesDir();

}  // namespace zorv

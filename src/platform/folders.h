// Well-known folders, without a trailing separator. They need not exist.
#pragma once

#include <string>

namespace zorv {

// Where the current user's programs keep their settings: the local application data, or XDG_CONFIG_HOME.
std::string UserConfigFolder();
// Where they keep data of this machine: the local application data, or XDG_DATA_HOME.
std::string GetLocalAppDataDir();
// Where they keep data that follows the user: the roaming application data, or XDG_CONFIG_HOME.
std::string RoamingAppDataFolder();
// Where programs keep data for all users: the common application data, or /var/lib.
std::string CommonAppDataFolder();

// The folder that TEMP names, else TMP, as given; empty when neither does. These are Windows' own names.
std::string TempFolderFromEnvironment();

// The system's choice for temporary files, and for logs.
std::string SystemTempFolder();
std::string SystemLogFolder();

// Windows' own folder of programs and libraries. Not available on Linux.
std::string GetSystemDir();

// The shell's folder of that CSIDL number, created when missing. Empty when there is none, as on Linux.
std::string GetSpecialFolder(int kind);

}  // namespace zorv

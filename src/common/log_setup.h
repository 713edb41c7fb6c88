// From the level words of options and settings to the levels and files of log families.
#pragma once

#include <string>
#include <string_view>

#include "common/log.h"

namespace zorv {

// Sets up the default family from the host's option "loglevel". Without a word it stays silent.
void ConfigureLogging(std::string_view level);

// The words are "trace", "debug", "info", "warning" and "critical"; the empty one keeps the levels.
// The file is by default named after the host program, in "log" of the installation or of the user's data.
void SetLogFamilyLevel(TLogFamily& family, std::string_view level, std::string_view file_name = {},
                       std::string folder = {});

}  // namespace zorv

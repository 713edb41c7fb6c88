// Starts programs for the user, which then live on their own. Both tell whether one has started.
#pragma once

#include <string>

#include "platform/host.h"

namespace zorv {

// The command line is read by Windows' rules, and by no shell.
bool StartDetached(const std::string& command_line, const TEnvironmentChanges& variables = {});

// Opens a URL or an absolute path as a double click would, which runs it if it is a program.
bool OpenWithDefaultHandler(const std::string& target, const TEnvironmentChanges& variables = {});

}  // namespace zorv

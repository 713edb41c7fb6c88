#pragma once

#include <sys/types.h>

#include <array>
#include <string>

#include "base/text.h"
#include "platform/host.h"

namespace zorv {

// Starts a program from PATH that inherits the three standard streams given, and no other descriptor.
// An empty folder is the current one. The caller must wait for the process.
pid_t Spawn(TStrings arguments, const std::string& folder, std::array<int, 3> streams,
            const TEnvironmentChanges& variables = {});

}  // namespace zorv

#pragma once

#include "common/sqlite.h"

namespace zorv {

// Creates those of the agent's five tables that are missing.
void CreateLocalDBSchema(TSqliteConnection& connection);

}  // namespace zorv

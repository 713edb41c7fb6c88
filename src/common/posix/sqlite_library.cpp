/*
 * Keeps LoadSqliteLibrary callable here as a function that ignores its argument.
 */
#include "common/sqlite.h"

namespace zorv {

void LoadSqliteLibrary(const std::string&) {}

}  // namespace zorv

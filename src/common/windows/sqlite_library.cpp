#include <atomic>

#include "common/sqlite.h"
#include "platform/paths.h"
#include "platform/shared_library.h"

namespace zorv {

// The imports are delay-loaded. They bind by file name, and so to the library that is loaded here.
void LoadSqliteLibrary(const std::string& folder) {
  static std::atomic<bool> loaded;
  if (loaded) return;
  const std::string path = JoinPath({folder, "DLLs", "sqlite3.dll"});
  if (!TSharedLibrary(path).Find<void()>("sqlite3_bind_text64"))
    throw EError("Unable to load SQLite from " + path);
  loaded = true;
}

}  // namespace zorv

#include <fcntl.h>
#include <sqlite3.h>

#include <cerrno>

#include "common/sqlite_files.h"

namespace zorv {
namespace {

using TOpen = int (*)(const char*, int, int);
TOpen system_open = nullptr;

// SQLite's open(2). It gives the file its mode itself, once it is open.
int OpenByTheRule(const char* path, int flags, int mode) {
  if (!IsSqliteOpenByTheRule()) return system_open(path, flags, mode);
  try {
    TFile file = OpenSqliteFile(path, {.write = (flags & O_ACCMODE) != O_RDONLY,
                                       .create = (flags & O_CREAT) != 0,
                                       .exclusive = (flags & O_EXCL) != 0,
                                       .owner_only = (mode & 077) == 0});
    // Not a copy: closing a second descriptor of the database would drop the locks of this process on it.
    return static_cast<int>(std::move(file).Release());
  } catch (const ESystemError& error) {
    KeepSqliteRefusal(error.what());
    errno = error.Code();
  } catch (const std::exception& error) {
    KeepSqliteRefusal(error.what());
    errno = EPERM;
  }
  return -1;
}

}  // namespace

void RouteSqliteOpens(sqlite3_vfs* layer) {
  system_open = reinterpret_cast<TOpen>(layer->xGetSystemCall(layer, "open"));
  if (!system_open ||
      layer->xSetSystemCall(layer, "open", reinterpret_cast<sqlite3_syscall_ptr>(OpenByTheRule)))
    throw EError("Unable to route SQLite's opens");
}

}  // namespace zorv

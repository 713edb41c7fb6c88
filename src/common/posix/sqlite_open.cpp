/*
 * Puts its own function in place of SQLite's "open" system call and keeps the replaced one in
 * `system_open`. While IsSqliteOpenByTheRule() is false, calls go on to that one.
 */
#include <fcntl.h>
#include <sqlite3.h>

#include <cerrno>

#include "common/sqlite_files.h"

namespace zorv {
namespace {

using TOpen = int (*)(const char*, int, int);
sqlite3_syscall_ptr system_open = nullptr;

// SQLite's open(2). It gives the file its mode itself, once it is open.
int OpenByTheRule(const char* path, int flags, int mode) {
  if (!IsSqliteOpenByTheRule()) return reinterpret_cast<TOpen>(system_open)(path, flags, mode);
  // Mode 0600 & 077 is 0, so the file is the owner's only; 0644 & 077 is 044, so it is not.
  const TSqliteOpened opened = OpenSqliteHandle(path,
                                                {.write = (flags & O_ACCMODE) != O_RDONLY,
                                                 .create = (flags & O_CREAT) != 0,
                                                 .exclusive = (flags & O_EXCL) != 0,
                                                 .owner_only = (mode & 077) == 0},
                                                EPERM);
  // A caller of open(2) looks for the cause in errno.
  if (opened.handle < 0) errno = opened.error;
  return static_cast<int>(opened.handle);
}

}  // namespace

void RouteSqliteOpens(sqlite3_vfs* layer) {
  ReplaceSqliteSystemCall(layer, "open", reinterpret_cast<sqlite3_syscall_ptr>(OpenByTheRule), system_open);
}

}  // namespace zorv

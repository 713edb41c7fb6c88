// The files that SQLite opens for our connections, the database's journal, write-ahead log and shared memory
// beside it included, opened by the one rule for names rather than by SQLite's own calls.
#pragma once

#include <string>

#include "platform/files.h"

struct sqlite3_vfs;

namespace zorv {

// The name of the file system layer for sqlite3_open_v2, registered on the first call. Other users of the
// engine in this process, such as Python's sqlite3, keep SQLite's own calls.
const char* SqliteFilesByTheRule();

// What SQLite asks of an open.
struct TSqliteOpen {
  bool write = false;
  bool create = false;
  bool exclusive = false;  // a name that must be new
  bool owner_only = false;
};

// The file, by the rule. The database's own companions, whose names SQLite derives from the database's, are
// opened as files in a folder that others may write to: what another account left there, a FIFO or a second
// name of another file is removed and the file made anew, and read-only only one of this account or the
// folder's owner is read.
TFile OpenSqliteFile(const std::string& path, const TSqliteOpen& open);

// The same for SQLite's own call, which takes the very descriptor or HANDLE opened: closing a second one of
// the database would drop this process's locks on it. On a refusal, the handle is -1, the error the system's
// code (`unknown` where the refusal has none), and the reason is kept for TakeSqliteRefusal.
struct TSqliteOpened {
  intptr_t handle = -1;
  int error = 0;
};
TSqliteOpened OpenSqliteHandle(const std::string& path, const TSqliteOpen& open, int unknown);

// Whether SQLite opens a file for one of our connections on this thread now.
bool IsSqliteOpenByTheRule();
// Why the last open by the rule on this thread failed, for the connection's error; empty when it did not.
std::string TakeSqliteRefusal();
void KeepSqliteRefusal(std::string text);

// Makes SQLite's one call that opens files, in the layer below the one named, go through OpenSqliteFile while
// IsSqliteOpenByTheRule holds.
void RouteSqliteOpens(sqlite3_vfs* layer);
// RouteSqliteOpens' shared step: keeps the system call of that name in `original`, then puts `replacement` in
// its place.
void ReplaceSqliteSystemCall(sqlite3_vfs* layer, const char* name, void (*replacement)(),
                             void (*&original)());

}  // namespace zorv

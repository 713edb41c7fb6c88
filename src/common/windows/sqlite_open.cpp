#include <windows.h>

#include "platform/windows/win32.h"

#include <sqlite3.h>

#include "common/sqlite_files.h"

namespace zorv {
namespace {

using TCreateFile = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
sqlite3_syscall_ptr system_create_file = nullptr;

// SQLite's CreateFileW. Its temporary files, removed at their close, keep the system's call.
HANDLE WINAPI CreateFileByTheRule(LPCWSTR path, DWORD rights, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE model) {
  if (!IsSqliteOpenByTheRule() || (flags & FILE_FLAG_DELETE_ON_CLOSE)) {
    return reinterpret_cast<TCreateFile>(system_create_file)(path, rights, sharing, security, disposition,
                                                             flags, model);
  }
  const TSqliteOpened opened = OpenSqliteHandle(FromWide(path),
                                                {.write = (rights & GENERIC_WRITE) != 0,
                                                 .create = disposition != OPEN_EXISTING,
                                                 .exclusive = disposition == CREATE_NEW},
                                                ERROR_CANT_ACCESS_FILE);
  if (opened.handle == -1) SetLastError(static_cast<DWORD>(opened.error));
  return reinterpret_cast<HANDLE>(opened.handle);
}

}  // namespace

void RouteSqliteOpens(sqlite3_vfs* layer) {
  ReplaceSqliteSystemCall(layer, "CreateFileW", reinterpret_cast<sqlite3_syscall_ptr>(CreateFileByTheRule),
                          system_create_file);
}

}  // namespace zorv

#include <windows.h>

#include "platform/windows/win32.h"

#include <sqlite3.h>

#include "common/sqlite_files.h"

namespace zorv {
namespace {

using TCreateFile = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
TCreateFile system_create_file = nullptr;

// SQLite's CreateFileW. Its temporary files, removed at their close, keep the system's call.
HANDLE WINAPI CreateFileByTheRule(LPCWSTR path, DWORD rights, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE model) {
  if (!IsSqliteOpenByTheRule() || (flags & FILE_FLAG_DELETE_ON_CLOSE))
    return system_create_file(path, rights, sharing, security, disposition, flags, model);
  try {
    TFile file = OpenSqliteFile(FromWide(path), {.write = (rights & GENERIC_WRITE) != 0,
                                                 .create = disposition != OPEN_EXISTING,
                                                 .exclusive = disposition == CREATE_NEW});
    return reinterpret_cast<HANDLE>(std::move(file).Release());
  } catch (const ESystemError& error) {
    KeepSqliteRefusal(error.what());
    SetLastError(static_cast<DWORD>(error.Code()));
  } catch (const std::exception& error) {
    KeepSqliteRefusal(error.what());
    SetLastError(ERROR_CANT_ACCESS_FILE);
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

void RouteSqliteOpens(sqlite3_vfs* layer) {
  system_create_file = reinterpret_cast<TCreateFile>(layer->xGetSystemCall(layer, "CreateFileW"));
  if (!system_create_file ||
      layer->xSetSystemCall(layer, "CreateFileW", reinterpret_cast<sqlite3_syscall_ptr>(CreateFileByTheRule)))
    throw EError("Unable to route SQLite's opens");
}

}  // namespace zorv

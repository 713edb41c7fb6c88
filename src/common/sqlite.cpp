#include "common/sqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "base/bytes.h"
#include "base/encoding.h"
#include "base/format.h"
#include "base/owners.h"
#include "common/base_dir.h"
#include "common/sqlite_files.h"
#include "platform/files.h"
#include "platform/threads.h"

namespace zorv {
namespace {

using std::chrono::milliseconds;

constexpr size_t kCachedStatements = 64;

// Another connection's lock is waited for so long, first in short steps, as SQLite's own busy timeout does.
constexpr milliseconds kBusyLimit{3000};
constexpr milliseconds kBusySteps[] = {milliseconds(1),  milliseconds(2),  milliseconds(5),
                                       milliseconds(10), milliseconds(15), milliseconds(20),
                                       milliseconds(25), milliseconds(50), milliseconds(100)};

// Called by SQLite with the count of calls before for the same lock, on the thread that waits.
int WaitForLock(void*, int count) {
  thread_local std::chrono::steady_clock::time_point since;
  const auto now = std::chrono::steady_clock::now();
  if (count == 0) since = now;
  if (now - since >= kBusyLimit) return 0;
  SleepBlocking(kBusySteps[std::min<size_t>(count, std::size(kBusySteps) - 1)]);
  return 1;
}

int Bind(sqlite3_stmt* statement, int position, const TJson& value) {
  if (value.IsNull()) return sqlite3_bind_null(statement, position);
  if (value.IsBoolean() || value.IsInteger())
    return sqlite3_bind_int64(statement, position, *value.AsInteger());
  if (value.IsFloat()) return sqlite3_bind_double(statement, position, *value.AsFloat());
  const std::string text = value.AsText();
  return sqlite3_bind_text64(statement, position, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

TJson ColumnValue(sqlite3_stmt* statement, int column) {
  const int type = sqlite3_column_type(statement, column);
  if (type == SQLITE_NULL) return {};
  if (type == SQLITE_INTEGER) return sqlite3_column_int64(statement, column);
  if (type == SQLITE_FLOAT) return sqlite3_column_double(statement, column);
  const void* data = sqlite3_column_text(statement, column);
  const std::string_view bytes = ViewOfBytes(data, sqlite3_column_bytes(statement, column));
  return type == SQLITE_BLOB ? TJson(ToBase64(bytes)) : TJson(bytes);
}

}  // namespace

void TSqliteConnection::TRelease::operator()(sqlite3* connection) const { sqlite3_close_v2(connection); }
void TSqliteConnection::TRelease::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

TSqliteConnection::TSqliteConnection(const std::string& path, TSqliteAccess access) {
  LoadSqliteLibrary(GetZorvBaseDir());
  sqlite3* connection = nullptr;
  // A reader opens for writing too. A journal that it finds without a writer's lock, left by a writer that
  // ended in a transaction or being deleted by one that rolls back, is taken for one to roll back, which
  // needs the right to write. Its own statements cannot write.
  const int flags =
      access == TSqliteAccess::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
  // The file that the path leads to by the one rule for links, opened where it lies, never through a link.
  const std::string place = TOpenFolder::PlaceOf(path).Path();
  const char* files = SqliteFilesByTheRule();
  TakeSqliteRefusal();
  const int status = sqlite3_open_v2(place.c_str(), &connection, flags | SQLITE_OPEN_NOFOLLOW, files);
  connection_.reset(connection);
  if (status != SQLITE_OK) {
    // What the rule refused says why.
    const std::string refusal = TakeSqliteRefusal();
    const std::string error = Format("% %", sqlite3_errmsg(connection), path);
    throw ESqliteError(refusal.empty() ? error : Format("%: %", error, refusal));
  }
  Check(sqlite3_busy_handler(connection, WaitForLock, nullptr));
  if (access == TSqliteAccess::Read) Execute("pragma query_only=1");
}

void TSqliteConnection::Check(int status) const {
  if (status != SQLITE_OK) throw ESqliteError(sqlite3_errmsg(connection_.get()));
}

sqlite3_stmt* TSqliteConnection::Prepare(const std::string& sql) {
  if (const auto cached = statements_.find(sql); cached != statements_.end()) return cached->second.get();
  if (statements_.size() >= kCachedStatements) statements_.clear();
  sqlite3_stmt* statement = nullptr;
  Check(sqlite3_prepare_v2(connection_.get(), sql.c_str(), -1, &statement, nullptr));
  if (!statement) throw ESqliteError("Empty SQL statement");
  statements_[sql].reset(statement);
  return statement;
}

TJsonArray TSqliteConnection::Execute(const std::string& sql, const TJsonArray& parameters, size_t max_rows) {
  sqlite3_stmt* statement = Prepare(sql);
  // A statement that is left in the middle keeps the file locked.
  const TScopeExit reset([&] {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  });
  int position = 0;
  for (const TJson& parameter : parameters) Check(Bind(statement, ++position, parameter));

  TJsonArray rows;
  while (rows.size() < max_rows) {
    const int status = sqlite3_step(statement);
    if (status == SQLITE_DONE) break;
    if (status != SQLITE_ROW) Check(status);
    TJson& row = rows.emplace_back();
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      row.Set(sqlite3_column_name(statement, column), ColumnValue(statement, column));
    }
  }
  return rows;
}

void TSqliteConnection::RollBack() {
  if (!sqlite3_get_autocommit(connection_.get())) Execute("rollback");
}

}  // namespace zorv

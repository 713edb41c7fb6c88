// A connection to SQLite, with values and rows as JSON.
#pragma once

#include <limits>
#include <map>
#include <memory>
#include <string>

#include "base/json.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zorv {

// Carries the engine's message.
class ESqliteError : public EError {
 public:
  using EError::EError;
};

// Loads "DLLs\sqlite3.dll" of that folder for the rest of the process, unless an engine is loaded already.
// Without this call it comes from the base directory. On Linux the engine is the system's.
void LoadSqliteLibrary(const std::string& folder);

// Read: its statements cannot write. Neither it nor Write creates a missing database.
enum class TSqliteAccess { Read, Write, Create };

class TSqliteConnection {
 public:
  static constexpr size_t kAllRows = std::numeric_limits<size_t>::max();

  // A connection that waits a few seconds for another's lock, through RunBlocking. What is at the database's
  // name and beside it, its journals and shared memory, is opened by the one rule for names: what is no
  // regular file at the database's name raises at once.
  TSqliteConnection(const std::string& path, TSqliteAccess access);

  // Runs one statement and gives its rows, as objects by column name. Blobs are read as Base64 texts.
  TJsonArray Execute(const std::string& sql, const TJsonArray& parameters = {}, size_t max_rows = kAllRows);
  // Undoes the open transaction, if there still is one: some errors end it themselves.
  void RollBack();

 private:
  struct TRelease {
    void operator()(sqlite3* connection) const;
    void operator()(sqlite3_stmt* statement) const;
  };

  sqlite3_stmt* Prepare(const std::string& sql);
  void Check(int status) const;

  std::unique_ptr<sqlite3, TRelease> connection_;
  std::map<std::string, std::unique_ptr<sqlite3_stmt, TRelease>> statements_;
};

}  // namespace zorv

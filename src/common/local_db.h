// The agent's SQLite database, which other processes use too.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/sqlite.h"

namespace zorv {

inline constexpr std::string_view kInMemoryDatabase = ":memory:";

// The database file that the settings file leads to, or kInMemoryDatabase when that does not exist.
std::string GetLocalDBPath();

// Takes parameter writes in place of the database.
using TSetParamCallback = std::function<void(const std::string& name, const TJson& value)>;

// For one thread at a time. Only a database in memory gets its tables from here; it lasts until Close.
class TZorvLocalDB {
 public:
  explicit TZorvLocalDB(std::string path, TSetParamCallback on_set_param = {}, bool read_only = false);

  void Close() { connection_.reset(); }
  // Of the connection as it is now, which follows the last operation. True while there is none.
  bool IsReadOnly() const { return !connection_ || mode_ == TMode::Reading; }

  TJson GetParam(std::string_view name, TJson fallback = {});
  // A JSON string gives its content, any other JSON value its text.
  std::string GetParamText(std::string_view name, std::string_view fallback = {});
  // The parameters whose names match a pattern, in which "*" stands for any text.
  TJsonObject ListParams(std::span<const std::string> patterns);

  // A text that is not JSON is stored as a JSON string.
  void SetParam(const std::string& name, std::string_view text);
  void SetParamVariant(const std::string& name, const TJson& value);
  // Gives the count of rows deleted.
  int64_t DeleteParam(std::string_view name);

  // These three cannot change the database. Rows are objects by column name.
  TJsonArray ExecSQL(const std::string& sql, const TJsonArray& parameters = {});
  TJsonArray QueryRows(const std::string& sql, size_t max_rows = TSqliteConnection::kAllRows);
  TJsonObject DumpTables();

  // Always gives 0.
  int64_t ExecSQLChanges(const std::string& sql, const TJsonArray& parameters = {});

 private:
  enum class TMode { Reading, Writing };

  TSqliteConnection& Connection(TMode mode);
  void RefuseIfReadOnly() const;
  void StoreParam(const std::string& name, std::string_view json);

  std::string path_;
  TSetParamCallback on_set_param_;
  bool read_only_;
  bool found_ = false;  // a connection to the file was opened
  std::optional<TSqliteConnection> connection_;
  TMode mode_ = TMode::Reading;
};

}  // namespace zorv

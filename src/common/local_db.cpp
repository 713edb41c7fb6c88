#include "common/local_db.h"

#include "base/format.h"
#include "base/json_text.h"
#include "common/base_dir.h"
#include "common/ini_file.h"
#include "common/local_db_schema.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/threads.h"

namespace zorv {
namespace {

constexpr int kWriteAttempts = 5;
constexpr std::chrono::milliseconds kPauseBetweenAttempts{300};

// Databases that others wrote may hold several rows of a name. The last one counts.
constexpr char kSelectParams[] =
    "select name, cast(value as text) as value, ptype from zorv_params where % "
    "order by name, rowid";

TJson ParsedOrText(const TJson& stored) { return TryParseJson(stored.AsText()).value_or(stored); }

TJson ValueByType(const TJson& row) {
  const TJson& stored = row["value"];
  const std::string type = row["ptype"].AsText();
  if (stored.IsNull()) return stored;
  if (type == "float") return stored.AsFloat().value_or(0);
  if (type == "int") return stored.AsInteger().value_or(0);
  return type == "json" || type == "bool" ? ParsedOrText(stored) : stored;
}

std::string LikePattern(std::string_view pattern) {
  std::string like;
  for (const char c : pattern) {
    if (c == '%' || c == '_' || c == '\\') like += '\\';
    like += c == '*' ? '%' : c;
  }
  return like;
}

void ReplaceParam(TSqliteConnection& connection, const std::string& name, std::string_view json) {
  connection.Execute("begin immediate");
  try {
    connection.Execute("delete from zorv_params where name=?", {name});
    connection.Execute("insert or replace into zorv_params(name,value,create_date,ptype) values (?,?,?,?)",
                       {name, json, NowUtc().IsoText(), "json"});
    connection.Execute("commit");
  } catch (const ESqliteError&) {
    connection.RollBack();
    throw;
  }
}

}  // namespace

std::string GetLocalDBPath() {
  const THyxInifiles ini(GetZorvConfigFileName());
  TStrings candidates = {ini.ReadString("global", "dbpath")};
  if (candidates.front().empty()) {
    const std::string base_dir = GetZorvBaseDir();
    const std::string private_dir = ini.ReadString("global", "private_dir", JoinPath({base_dir, "private"}));
    candidates = {JoinPath({private_dir, "db", "zorvdb.sqlite"}),
                  JoinPath({base_dir, "db", "zorvdb.sqlite"})};
  }
  const auto found = std::ranges::find_if(candidates, FileExists);
  return found == candidates.end() ? std::string(kInMemoryDatabase) : *found;
}

TZorvLocalDB::TZorvLocalDB(std::string path, TSetParamCallback on_set_param, bool read_only)
    : path_(std::move(path)), on_set_param_(std::move(on_set_param)), read_only_(read_only) {
  const std::string folder(ParentPath(path_));
  if (!folder.empty() && !FolderExists(folder)) CreateFolder(folder);
}

TSqliteConnection& TZorvLocalDB::Connection(TMode mode) {
  if (connection_ && mode == mode_) return *connection_;
  const bool reading = mode == TMode::Reading;
  if (path_ == kInMemoryDatabase) {
    // Its content lives in the connection, so that one stays and only changes its mode.
    if (!connection_) CreateLocalDBSchema(connection_.emplace(path_, TSqliteAccess::Create));
    connection_->Execute(Format("pragma query_only=%", reading));
  } else {
    connection_.reset();
    // Once there, a database that goes is not made again empty, without its tables.
    const TSqliteAccess access = reading  ? TSqliteAccess::Read
                                 : found_ ? TSqliteAccess::Write
                                          : TSqliteAccess::Create;
    TSqliteConnection opened(path_, access);
    found_ = true;
    opened.Execute("pragma cache_size=10000");
    if (!reading) opened.Execute("pragma synchronous=off");
    connection_ = std::move(opened);
  }
  mode_ = mode;
  return *connection_;
}

void TZorvLocalDB::RefuseIfReadOnly() const {
  if (read_only_) throw EError(Format("Database % is opened in read only mode", path_));
}

TJson TZorvLocalDB::GetParam(std::string_view name, TJson fallback) {
  const TJsonArray rows = ExecSQL(Format(kSelectParams, "name=?"), {name});
  if (rows.empty()) return fallback;
  return rows.back()["ptype"] == "json" ? ValueByType(rows.back()) : rows.back()["value"];
}

std::string TZorvLocalDB::GetParamText(std::string_view name, std::string_view fallback) {
  return GetParam(name, fallback).AsText();
}

TJsonObject TZorvLocalDB::ListParams(std::span<const std::string> patterns) {
  TJsonObject params;
  for (const std::string& pattern : patterns) {
    for (const TJson& row :
         ExecSQL(Format(kSelectParams, R"(name like ? escape '\')"), {LikePattern(pattern)})) {
      params.Set(row["name"].AsText(), ValueByType(row));
    }
  }
  return params;
}

void TZorvLocalDB::SetParam(const std::string& name, std::string_view text) {
  const std::optional<TJson> value = TryParseJson(text);
  if (value && !on_set_param_) return StoreParam(name, text);
  SetParamVariant(name, value.value_or(text));
}

void TZorvLocalDB::SetParamVariant(const std::string& name, const TJson& value) {
  on_set_param_ ? on_set_param_(name, value) : StoreParam(name, JsonToText(value));
}

void TZorvLocalDB::StoreParam(const std::string& name, std::string_view json) {
  RefuseIfReadOnly();
  for (int attempt = 1;; ++attempt) {
    try {
      return ReplaceParam(Connection(TMode::Writing), name, json);
    } catch (const ESqliteError&) {
      if (attempt == kWriteAttempts) throw;
    }
    SleepBlocking(kPauseBetweenAttempts);
  }
}

int64_t TZorvLocalDB::DeleteParam(std::string_view name) {
  ExecSQLChanges("delete from zorv_params where name=?", {name});
  return *Connection(TMode::Writing).Execute("select changes() as count").at(0)["count"].AsInteger();
}

TJsonArray TZorvLocalDB::ExecSQL(const std::string& sql, const TJsonArray& parameters) {
  return Connection(TMode::Reading).Execute(sql, parameters);
}

TJsonArray TZorvLocalDB::QueryRows(const std::string& sql, size_t max_rows) {
  return Connection(TMode::Reading).Execute(sql, {}, max_rows);
}

TJsonObject TZorvLocalDB::DumpTables() {
  TJsonObject tables;
  for (const TJson& row :
       ExecSQL("select name from sqlite_master where type='table' and name<>'sqlite_sequence'")) {
    const std::string name = row["name"].AsText();
    tables.Set(name, ExecSQL(Format("select * from \"%\"", ReplaceAll(name, "\"", "\"\""))));
  }
  return tables;
}

int64_t TZorvLocalDB::ExecSQLChanges(const std::string& sql, const TJsonArray& parameters) {
  RefuseIfReadOnly();
  Connection(TMode::Writing).Execute(sql, parameters);
  return 0;
}

}  // namespace zorv

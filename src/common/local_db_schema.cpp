#include "common/local_db_schema.h"

#include "base/format.h"
#include "base/string_lists.h"

namespace zorv {
namespace {

struct TTable {
  std::string_view head;
  std::string_view columns;  // after "id"; those without a type are VARCHAR
  std::string_view indent = "    ";
  std::string_view end = ")";
};

constexpr TTable kTables[] = {
    {"CREATE TABLE IF not EXISTS zorv_params", "name, value TEXT, ptype, create_date"},
    {"CREATE TABLE IF not EXISTS zorv_localstatus",
     "package_uuid, package, version, version_pinning, explicit_by, architecture, section, priority, "
     "maturity, locale, install_date, install_status, install_output TEXT, install_params, "
     "uninstall_key, control TEXT, setuppy TEXT, process_id INTEGER, depends, conflicts, last_audit_on, "
     "last_audit_status, last_audit_output TEXT, next_audit_on, impacted_process, audit_schedule, "
     "status_revision INTEGER"},
    {"CREATE TABLE if not exists zorv_package",
     "package_uuid, package, categories, version, architecture, section, priority, maintainer, "
     "description, filename, size INTEGER, md5sum, depends, conflicts, sources, repo_url, repo, signer, "
     "signer_fingerprint, signature, signature_date, signed_attributes, min_zorv_version, maturity, "
     "locale, installed_size INTEGER, target_os, max_os_version, min_os_version, impacted_process, "
     "audit_schedule, name, editor, keywords, licence, homepage, changelog, valid_from, valid_until, "
     "forced_install_on, icon_sha256sum"},
    {"CREATE TABLE if not exists zorv_audit_data",
     "value_date, value_section, value_key, value_type, value TEXT, expiration_date", "  ", ");"},
    {"CREATE TABLE if not exists zorv_publicstatus",
     "package_uuid, package, version, architecture, removal_date, control TEXT, setuppy TEXT, "
     "install_date, install_by, uninstall_date, uninstall_by, created_on, updated_on"},
};

std::string CreateStatement(const TTable& table) {
  TStrings columns = StrSplit(Format("id INTEGER PRIMARY KEY AUTOINCREMENT, %", table.columns), ", ");
  size_t width = 0;
  for (const std::string& column : columns) width = std::max(width, SplitOnce(column, " ").first.size());
  for (std::string& column : columns) {
    const auto [name, type] = SplitOnce(column, " ");
    column = Format("%% %", table.indent, PadRightUtf8(name, width), type.empty() ? "VARCHAR" : type);
  }
  return Format("% (\r\n%\r\n%", table.head, StrJoin(columns, ",\r\n"), table.end);
}

}  // namespace

void CreateLocalDBSchema(TSqliteConnection& connection) {
  for (const TTable& table : kTables) connection.Execute(CreateStatement(table));
}

}  // namespace zorv

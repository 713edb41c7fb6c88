// The text of package indexes and control files: records of "key: value" lines between empty lines, with
// "#" comments and continuation lines that start with a blank. A line without ":" ends the text.
#pragma once

#include <string_view>

#include "base/json.h"
#include "common/progress.h"

namespace zorv {

// Each text that is not empty adds a member to every record.
struct TIndexOptions {
  std::string_view repo_name;                 // "_repo"
  std::string_view repo_url;                  // "_repo_url"
  std::string_view language;                  // "_localized_description"
  IProgressNotification* progress = nullptr;  // counts MiB; canceling raises EZorvUserCanceled
};

// Canceling raises this, with the records read so far; in the tree form also the one under way, as far as it
// has got and without the members added at a record's end.
struct EPackagesIndexCanceled : EZorvUserCanceled {
  explicit EPackagesIndexCanceled(TJsonArray read) : records(std::move(read)) {}

  TJsonArray records;
};

// Both give one object for each record; "size" and "installed_size" are integers and the rest are texts.
// Lines end in LF or CR LF, and for the first of the two also in a lone CR.
TJsonArray ParsePackagesIndexToJson(std::string_view text, const TIndexOptions& options = {});
TJsonArray ParsePackagesIndexToDocVariant(std::string_view text, const TIndexOptions& options = {});

}  // namespace zorv

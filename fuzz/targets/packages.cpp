/*
 * Fuzzes the readers of package indexes, control texts and zip archives, and calls the accessors
 * on what they accept.
 */
#include "archive/zip_reader.h"
#include "common/packages_index.h"
#include "packages/package/control.h"
#include "packages/package/manifest.h"
#include "target.h"

namespace zorv {

ZORV_FUZZ(index) {
  ParsePackagesIndexToJson(input, {.language = "fr"});
  ParsePackagesIndexToDocVariant(input, {.repo_name = "main", .language = "fr"});
}

ZORV_FUZZ(control) {
  TPackageControl control;
  control.ParseControlText(input);
  control.AsControlText({.with_file_attributes = true});
  control.GetListAttribute("depends");
  control.GetSignatureDate();
}

ZORV_FUZZ(zip) {
  TZipReader zip = TZipReader::FromBytes(std::string(input));
  for (const TZipEntry& entry : zip.Entries()) {
    zip.Find(entry.name);
    const std::string content = zip.Read(entry, 1 << 20);
    // Only entries whose names begin with "manifest" reach that parser, so a seed needs such a
    // name to exercise it.
    if (entry.name.starts_with("manifest")) ParseManifest(content, "control");
  }
}

}  // namespace zorv

#include "platform/find_files.h"

#include "base/mask.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

std::vector<TFolderEntry> EntriesOrNone(const std::string& folder) {
  try {
    return ListFolder(folder);
  } catch (const ESystemError&) {
    return {};
  }
}

void Collect(const std::string& folder, std::string_view mask, const TFindOptions& options, TStrings& found) {
  const std::vector<TFolderEntry> entries = EntriesOrNone(folder);
  for (const TFolderEntry& entry : entries) {
    if (!MatchesMask(entry.name, mask, {.ignore_case = true})) continue;
    const std::string path = JoinPath({folder, entry.name});
    if ((options.files && FileExists(path)) || (options.folders && FolderExists(path))) {
      found.push_back(options.full_paths ? path : entry.name);
    }
  }
  if (!options.recursive) return;
  for (const TFolderEntry& entry : entries) {
    if (entry.status.kind == TFileKind::Folder) Collect(JoinPath({folder, entry.name}), mask, options, found);
  }
}

}  // namespace

TStrings FindFiles(const std::string& folder, std::string_view mask, const TFindOptions& options) {
  TStrings found;
  // As on Windows, "*.*" also finds names without a dot.
  Collect(folder.empty() ? AbsolutePath(".") : folder, mask == "*.*" ? "*" : mask, options, found);
  return found;
}

}  // namespace zorv

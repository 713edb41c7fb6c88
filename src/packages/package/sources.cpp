#include "packages/package/sources.h"

#include "base/mask.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {
namespace {

class TSourcesLister {
 public:
  explicit TSourcesLister(const TExclusions& excluded) : excluded_(excluded) {}

  std::vector<TSourceEntry> List(const std::string& folder, const std::string& prefix, bool behind_link) {
    std::vector<TSourceEntry> entries;
    open_folders_.push_back(folder);
    for (const TFolderEntry& found : ListFolder(folder)) {
      TSourceEntry entry{
          .name = prefix + found.name, .path = JoinPath({folder, found.name}), .behind_link = behind_link};
      if (excluded_.IsExcludedPath(entry.name)) continue;
      const bool is_link = found.status.kind == TFileKind::Link;
      // A link that leads nowhere is no entry.
      const std::optional<TFileStatus> status = is_link ? FileStatus(entry.path) : found.status;
      if (!status) continue;
      entry.is_folder = status->kind == TFileKind::Folder;
      entry.is_system = status->is_system;
      if (entry.is_folder) {
        if ((is_link || behind_link) && IsOpen(entry.path)) continue;
        entry.children = List(entry.path, entry.name + "/", is_link || behind_link);
      }
      // A pipe, a device or a socket is listed as a file, so that its open refuses the package at once.
      entries.push_back(std::move(entry));
    }
    open_folders_.pop_back();
    return entries;
  }

 private:
  bool IsOpen(const std::string& folder) const {
    return std::ranges::any_of(open_folders_,
                               [&](const std::string& open) { return IsSameFile(open, folder); });
  }

  const TExclusions& excluded_;
  TStrings open_folders_;
};

}  // namespace

bool TExclusions::IsExcludedPath(std::string_view name) const {
  const auto is_excluded = [&](const std::string& form) {
    return TextInList(form, files) || std::ranges::any_of(masks, [&](const std::string& mask) {
             return MatchesMask(form, mask, {.sets = true});
           });
  };
  return is_excluded(ReplaceAll(name, "\\", "/")) || is_excluded(ReplaceAll(name, "/", "\\"));
}

TExclusions TExclusions::OrDefaults() const {
  if (!files.empty()) return *this;
  return {{".svn", ".git", "setup.pyc", "update_package.pyc", "__pycache__/setup.cpython-39.pyc",
           "__pycache__/update_package.cpython-39.pyc"},
          masks};
}

std::vector<TSourceEntry> ListSources(const std::string& root, const TExclusions& excluded) {
  return TSourcesLister(excluded).List(root, "", false);
}

}  // namespace zorv

#include "packages/package/undo_log.h"

#include "common/log.h"
#include "common/temp_files.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace zorv {

void TUndoLog::WillChange(const std::string& path) {
  if (path.empty() || !seen_.insert(path).second) return;
  if (!FileStatus(path, TLinks::Keep)) {
    WillChange(std::string(ParentPath(path)));
    changes_.push_back({path});
  } else if (FileExists(path)) {
    if (backup_folder_.empty()) backup_folder_ = CreateTemporaryDirectory();
    const std::string backup = JoinPath({backup_folder_, std::to_string(changes_.size())});
    CopyFileReplacing(path, backup);
    changes_.push_back({path, backup});
  }
}

TUndoLog::~TUndoLog() {
  bool restored = true;
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    try {
      if (!change->backup.empty()) {
        CopyFileReplacing(change->backup, change->path);
      } else if (!RemoveFile(change->path)) {
        RemoveEmptyFolder(change->path);
      }
    } catch (const EError& error) {
      DefaultLog().Log(sllError, "Unable to restore % from %: %", change->path, change->backup, error.what());
      restored = false;
    }
  }
  if (restored && !backup_folder_.empty()) RemoveTree(backup_folder_);
}

}  // namespace zorv

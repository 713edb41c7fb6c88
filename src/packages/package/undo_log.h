#pragma once

#include <string>
#include <unordered_set>
#include <vector>

namespace zorv {

// Notes what paths hold before they are written, and puts that back when it ends without a Commit.
class TUndoLog {
 public:
  TUndoLog() = default;
  TUndoLog(const TUndoLog&) = delete;
  TUndoLog& operator=(const TUndoLog&) = delete;
  ~TUndoLog();

  // Also covers the folders that will be created on the way. A file that exists is copied aside.
  void WillChange(const std::string& path);
  void Commit() { changes_.clear(); }

 private:
  struct TChange {
    std::string path;
    std::string backup;  // empty for what is new
  };

  std::unordered_set<std::string> seen_;
  std::vector<TChange> changes_;
  std::string backup_folder_;
};

}  // namespace zorv

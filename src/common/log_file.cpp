#include "common/log_file.h"

#include "base/format.h"
#include "platform/paths.h"

namespace zorv {

void TLogFile::Append(std::string_view line) {
  try {
    if (!file_ || file_->Size() >= rotation_.size) Open();
    file_->Write(line);
  } catch (const EError&) {
    file_.reset();
  }
}

void TLogFile::Open() {
  file_.reset();
  EnsureFolder(std::string(ParentPath(path_)));
  // The path is asked, not the handle: another process may have rotated the file already.
  if (const auto status = FileStatus(path_); status && status->size >= rotation_.size) Rotate();
  file_.emplace(path_, TOpenMode::Append);
}

void TLogFile::Rotate() const {
  const auto older = [&](int age) { return Format("%.%.log", WithoutExtension(path_), age); };
  for (int age = rotation_.count - 1; age > 0; --age) {
    if (FileExists(older(age))) RenameReplacing(older(age), older(age + 1));
  }
  RenameReplacing(path_, older(1));
}

}  // namespace zorv

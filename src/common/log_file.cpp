#include "common/log_file.h"

#include "archive/zip_writer.h"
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
  // The log folder may be one that others can write to, so what they left there is never appended to.
  file_.emplace(TFile::OpenOwn(path_, TFile::TOwnMode::Append));
}

void TLogFile::Rotate() const {
  const auto archive = [&](int age) { return Format("%.%.zip", WithoutExtension(path_), age); };
  try {
    // Of several processes, only the one whose rename succeeds goes on.
    const std::string full = Format("%.%.log", WithoutExtension(path_), NowUtc().UnixMilliseconds());
    if (!RenameWithoutReplacing(path_, full)) return;
    for (int age = rotation_.count - 1; age > 0; --age) {
      if (FileExists(archive(age))) RenameReplacing(archive(age), archive(age + 1));
    }
    TZipWriter zip(archive(1));
    zip.AddFile(FileName(path_), full);
    zip.Commit();
    RemoveFile(full);
  } catch (const EError&) {
    // The old lines stay in their plain file, and logging goes on.
  }
}

}  // namespace zorv

/*
 * Holds the file work that building, extracting and signing share: single zip entries, progress
 * for archives, hashing, and replacing files. Progress reaches the zip code as a callback, which
 * also carries cancellation back as an exception. Both rewriting functions prepare the new content
 * in full and commit at the end, so an error during the preparation leaves the old files in place.
 */
#include "packages/package/file_access.h"

#include <chrono>
#include <list>

#include "base/format.h"
#include "base/owners.h"
#include "common/log.h"
#include "platform/files.h"

namespace zorv {
namespace {

// Small enough to stay in the processor's cache between the read and the digest.
constexpr int64_t kHashBlockSize = 256 << 10;
// Limits the reports to about two a second, however fast the blocks come.
constexpr std::chrono::milliseconds kHashReportInterval{500};

}  // namespace

// On Windows "ZORV/control" becomes "ZORV\control" below the folder. The name itself is not
// checked.
std::string PathInFolder(const std::string& folder, std::string_view name) {
  return JoinPath({folder, WithNativeSeparators(name)});
}

std::optional<std::string> ReadZipEntry(const std::string& zip_path, std::string_view name) {
  TZipReader reader(zip_path);
  const TZipEntry* entry = reader.Find(name);
  if (!entry) return std::nullopt;
  return reader.Read(*entry);
}

bool ExtractZipEntry(const std::string& zip_path, std::string_view name, const std::string& folder) {
  TZipReader reader(zip_path);
  const TZipEntry* entry = reader.Find(name);
  // The file gets the name that was asked for, not the entry's own spelling.
  if (entry) reader.ExtractAs(*entry, folder, name);
  return entry != nullptr;
}

TZipProgress ZipProgressProxy(std::shared_ptr<IProgressNotification> notification) {
  // An empty callback, so the archive works without reporting and cannot be canceled.
  if (!notification) return {};
  return [step = std::move(notification)](std::string_view text, int percent) {
    // At 100 percent the step is finished rather than updated. Cancellation is looked at after
    // each report, so it takes effect at the next one, and the exception ends the archive's work.
    percent >= 100 ? step->Finish() : step->Update(text, percent, 100);
    if (step->GetCanceled()) throw EZipProgressCanceled();
  };
}

void AttachZipProgress(TZipReader& reader, IProgressNotification& parent) {
  reader.SetProgress(ZipProgressProxy(parent.StartStep("Zip reading", "", -1)));
}

void AttachZipProgress(TZipWriter& writer, IProgressNotification& parent) {
  parent.StartStep("Zip reading", "", -1);
  writer.SetProgress(ZipProgressProxy(parent.StartStep("Zip write", "", -1)));
}

std::string HashFileWithProgress(const std::string& path, THashKind kind,
                                 IProgressNotification* notification) {
  TFile file = TFile::OpenToPublish(path);
  if (!notification) return FileHexDigest(kind, file);
  const int64_t size = file.Size();
  notification->Update(Format("Hashing file %", path), 0, size);
  // A guard, so that the step is also finished when a read raises.
  const TScopeExit finish([&] { notification->Finish(); });

  THasher hasher(kind);
  // A file of 10 bytes gets a block of 11, and from 262143 bytes on it is the full 262144. The
  // extra byte keeps the block from being empty, since a read into an empty block gives 0 and
  // would end the loop even if the file had grown meanwhile.
  std::string block(static_cast<size_t>(std::min(size + 1, kHashBlockSize)), '\0');
  int64_t position = 0;
  auto reported = std::chrono::steady_clock::now();
  while (const size_t count = file.Read(block)) {
    hasher.Update({block.data(), count});
    position += count;
    if (const auto now = std::chrono::steady_clock::now(); now - reported > kHashReportInterval) {
      notification->Progress(position, -1);
      reported = now;
    }
  }
  return hasher.FinishHex();
}

void RewritePackageFile(const std::string& path, const TStrings& dropped, const TPackageFiles& added,
                        IProgressNotification& progress) {
  TZipWriter writer(path);
  // Without an existing file the archive is made from the added files alone.
  if (FileExists(path)) writer.KeepEntriesExcept(dropped);
  AttachZipProgress(writer, progress);
  for (const TPackageFile& file : added) writer.AddBytes(file.name, file.content);
  writer.Commit();
}

// The handler covers the whole body, but only system errors become false; other exceptions pass
// through.
bool TryRename(const std::string& from, const std::string& to) try {
  return RenameWithoutReplacing(from, to);
} catch (const ESystemError& error) {
  DefaultLog().Log(sllWarning, "%", error.what());
  return false;
}

void WriteFilesTogether(const std::string& folder, const TPackageFiles& files) {
  // A list does not move its elements as it grows, so the open replacements stay where they are.
  std::list<TFileReplacement> replacements;
  for (const TPackageFile& file : files) {
    // Others may write to the sources: no link of theirs on the way is followed, and one in the last place is
    // replaced. The signer's own links are followed.
    const std::string path = PathInFolder(folder, file.name);
    EnsureFolder(std::string(ParentPath(path)));
    TFile& written =
        replacements.emplace_back(TOpenFolder::PlaceOf(path, TLinks::Follow, TOpenFolder::TForeign::Replace))
            .File();
    written.Write(file.content);
    written.Sync();
  }
  // A separate loop, since committing inside the first one would replace some files before a later
  // write could fail.
  for (TFileReplacement& replacement : replacements) replacement.Commit();
}

}  // namespace zorv

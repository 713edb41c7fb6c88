#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/text.h"
#include "platform/files.h"

namespace zorv {

// The name of the index archive, on the server and in the cache, and of the index text inside it.
inline constexpr char kPackagesName[] = "Packages";

// Tells one state of a file from the next, also when both have the same date.
struct TFileStamp {
  static std::optional<TFileStamp> Of(const std::string& path);
  bool operator==(const TFileStamp&) const = default;

  TDateTime modified;
  int64_t size = 0;
  uint64_t id = 0;
  uint64_t changed = 0;
};

struct TUpdateResult {
  explicit operator bool() const { return is_current; }

  bool is_current = false;
  std::string message;  // the error, or "No need to update"
};

// A repository's cache folder, which several processes may share.
class TRepoCache {
 public:
  explicit TRepoCache(std::string root) : root_(std::move(root)) {}

  const std::string& Root() const { return root_; }
  std::string GetLocalPackagesFile() const;  // the archive, with the server's date
  std::string GetPackagesContentDir() const;
  std::string GetPackagesIndexFile() const;  // has the date of the archive that it came from
  std::string GetIndexCertificatesDir() const;

  // Brings the content folder up to date, after calling `download`, if any, to replace the archive.
  // The URL is for messages.
  TUpdateResult Refresh(const std::function<void()>& download, std::string_view repo_url) const;

  // Calls `read` with the index text, empty when there is none. It calls again when another process has
  // replaced the content folder meanwhile.
  using TContentReader = std::function<void(const std::optional<TFileStamp>& stamp, std::string text)>;
  void ReadContent(const TContentReader& read) const;

  // Deletes the package files that have none of these names, in any case.
  void RemovePackagesExcept(const TStrings& names) const;

 private:
  std::string LockFile() const;
  std::optional<TFileStamp> AwaitArchive(const std::optional<TFileStamp>& outdated) const;
  void DownloadOrShare(const std::function<void()>& download) const;
  bool DownloadArchive(const std::function<void()>& download) const;
  TUpdateResult Unpack() const;
  TUpdateResult UnpackUnderLock(const std::function<bool()>& is_current, std::string_view repo_url) const;

  std::string root_;
};

}  // namespace zorv

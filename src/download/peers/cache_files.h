#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "common/log.h"
#include "common/peer_cache_settings.h"
#include "download/peers/message.h"
#include "platform/files.h"

namespace zorv {

// The algorithm's number and the digest in hexadecimal, and ".cache".
std::string CachedFileName(const THashDigest& digest);

// The temporary and the permanent cache. A file gets its name only when it is whole, so looking one up needs
// no lock and never waits for a copy. For any thread.
class TCacheFiles {
 public:
  // A file that is being written, and counts against the limit. Without a Commit it is removed.
  class TDraft {
   public:
    TDraft(TCacheFiles& owner, std::string path, std::string destination);
    TDraft(const TDraft&) = delete;
    TDraft& operator=(const TDraft&) = delete;
    ~TDraft();

    TFile& File() { return file_; }
    // Gives the finished file, open for reading, unless another has replaced it meanwhile.
    std::optional<TFile> Commit();

   private:
    TCacheFiles& owner_;
    const std::string path_;
    const std::string destination_;
    TFile file_;
  };

  // Raises when neither folder can be used.
  TCacheFiles(const THttpPeerCacheSettings& settings, TLogFamily& log);

  // Permanent ones first. Using a temporary one keeps it from expiring.
  std::optional<TFile> Open(const THashDigest& digest, bool use) const;
  // A finished file of either cache, when the path holds one that is not empty and can be read. A link is
  // not followed.
  static std::optional<TFile> OpenPath(const std::string& path);
  // Where the file belongs; empty when there is no folder for it.
  std::string PathFor(const THashDigest& digest, bool permanent) const;
  int64_t MinimumSize(bool permanent) const;

  // Deletes the oldest temporary files to make room. None when the file cannot have any.
  std::unique_ptr<TDraft> Begin(const THashDigest& digest, int64_t size, bool permanent);
  // Of the temporary files, the drafts with them; -1 when that is not counted. After a Begin that had no
  // room, the total that the file did not fit into.
  int64_t TemporaryTotal();
  // From both caches. False when nothing was deleted.
  bool Remove(const THashDigest& digest);
  // False when it has to be tried again, as another thread is at work.
  bool DeleteExpired();

 private:
  // With the temporary and the permanent folder, one of them at least.
  TCacheFiles(const THttpPeerCacheSettings& settings, TLogFamily& log,
              std::pair<std::string, std::string> folders);
  bool IsPermanent(bool asked) const { return asked && !perm_folder_.empty(); }
  void ChooseMaximum();
  bool MakeRoom(int64_t size);
  // Of the cache's own form only, oldest first, without our drafts.
  std::vector<TFolderEntry> List(const std::string& folder) const;

  const THttpPeerCacheSettings settings_;
  TLogFamily& log_;
  const std::string temp_folder_;
  const std::string perm_folder_;
  int64_t temp_maximum_ = 0;
  std::mutex mutex_;
  std::optional<int64_t> temp_total_;      // of the finished files; counted when it is needed
  std::map<std::string, int64_t> drafts_;  // by path, what each takes of the temporary cache
};

}  // namespace zorv

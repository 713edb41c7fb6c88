/*
 * Finds a temporary folder that belongs to this account alone, hands out unused names in it and
 * remembers what to remove at the end. GetZorvTempDir goes from a fixed name to one with the
 * account's SID and then to a random one, and NewTempPath builds on its result. The lists of
 * things to remove are shared by all threads under the registry's mutex, until CleanupTempFiles
 * empties them. CreateTemporaryDirectory stands apart and registers nothing.
 */
#include "common/temp_files.h"

#include <atomic>
#include <mutex>
#include <random>
#include <set>

#include "base/format.h"
#include "base/owners.h"
#include "platform/account.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/host.h"
#include "platform/paths.h"

namespace zorv {
namespace {

struct TRegistry {
  std::mutex mutex;
  std::set<std::string> files;
  std::set<std::string> trees;  // each directly inside the product's temporary folder
  // Made where other accounts hold both of the usual names, and used for the rest of the process.
  std::string unpredictable_folder;
};

TImmortal<TRegistry> registry;

std::string UserTempFolder() {
  const std::string folder = TempFolderFromEnvironment();
  return folder.empty() ? SystemTempFolder() : AbsolutePath(folder);
}

// The result of CreateFolder is not looked at, since a folder from an earlier run serves as well
// if it is private. An error counts as a name not to be had, so the caller goes on to the next.
bool ClaimPrivateFolder(const std::string& path) {
  try {
    EnsureFolder(std::string(ParentPath(path)));
    CreateFolder(path, TAccess::OwnerOnly);
    return IsPrivateFolder(path);
  } catch (const EError&) {
    return false;
  }
}

std::string RandomName() {
  // 37 characters, so eight of them give about 3.5 trillion names.
  constexpr std::string_view kCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
  std::random_device random;
  std::string name(8, '\0');
  for (char& character : name) character = kCharacters[random() % kCharacters.size()];
  return name;
}

// As mkdtemp does: another account cannot make the folder beforehand, not knowing its name.
std::string UnpredictableFolder(const std::string& prefix) {
  const std::lock_guard lock(registry->mutex);
  std::string& folder = registry->unpredictable_folder;
  // The remembered folder is checked each time: the temporary folder may have changed since, which
  // the prefix shows, or the folder may be gone.
  if (!folder.empty() && folder.starts_with(prefix) && IsPrivateFolder(folder)) return folder;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix + "-" + RandomName() + RandomName();
    try {
      // A name that does not serve leads to another try, while an error ends the search at once.
      if (CreateFolder(path, TAccess::OwnerOnly) && IsPrivateFolder(path)) return folder = std::move(path);
    } catch (const EError&) {
      return "";
    }
  }
  return "";
}

}  // namespace

std::string GetZorvTempDir() {
  std::string folder = JoinPath({UserTempFolder(), "zorv"});
  if (ClaimPrivateFolder(folder)) return folder;
  // The names grow from one try to the next: "zorv", then "zorv-" and the SID, then that with a
  // hyphen and sixteen random characters.
  folder += "-" + GetCurrentUserSid();
  return ClaimPrivateFolder(folder) ? folder : UnpredictableFolder(folder);
}

std::string NewTempPath(const TTempPathOptions& options) {
  // Both together must be a bare file name: for "a/b", FileName gives "b", which differs, and
  // nothing has been created yet.
  if (const std::string given = options.prefix + options.extension; FileName(given) != given) {
    throw EError(Format("Invalid name for a temporary file: %", given));
  }
  const std::string folder = GetZorvTempDir();
  if (folder.empty())
    throw EError(Format("Unable to create a private temporary folder in %", UserTempFolder()));

  std::string path;
  do {
    // A folder is made by the test itself, which claims the name. A file's path is only found
    // unused and left to the caller to create; as links are kept, one that leads nowhere still
    // counts as taken.
    path = JoinPath({folder, options.prefix + RandomName() + options.extension});
  } while (options.create_folder ? !CreateFolder(path) : FileStatus(path, TLinks::Keep).has_value());

  if (options.remove_at_exit) {
    const std::lock_guard lock(registry->mutex);
    registry->trees.insert(path);
  }
  return path;
}

void RegisterTempFileForCleanup(const std::string& path) {
  const std::lock_guard lock(registry->mutex);
  // Made absolute now, because the working directory may be another one at cleanup.
  registry->files.insert(AbsolutePath(path));
}

void CleanupTempFiles() {
  const std::lock_guard lock(registry->mutex);
  for (const std::string& path : std::exchange(registry->files, {})) RemoveFile(path);
  for (const std::string& path : std::exchange(registry->trees, {})) {
    // A long-lived process may find the folder swept away, and a link in its place.
    if (IsPrivateFolder(std::string(ParentPath(path)))) RemoveTree(path);
  }
  // Comes after the trees, which may lie in this folder and would keep it from being empty.
  if (!registry->unpredictable_folder.empty()) RemoveEmptyFolder(registry->unpredictable_folder);
}

std::string CreateTemporaryDirectory(const std::string& base) {
  // Starts at random and counts on atomically, so threads that call at once try different names.
  static std::atomic<uint32_t> counter = std::random_device()();
  const std::string parent = base.empty() ? SystemTempFolder() : base;
  EnsureFolder(parent);
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string path = Sprintf("%s%x", WithTrailingSeparator(parent), ++counter);
    if (CreateFolder(path, base.empty() ? TAccess::OwnerOnly : TAccess::Default)) return path;
  }
  throw EError("TemporaryDirectory failed");
}

}  // namespace zorv

/*
 * Protects data with AES-GCM under a random 32-byte key, kept in a file in the user's
 * configuration folder. The first protection creates that file, and both directions read the key
 * from it on each call, so losing the file loses the data.
 */
#include "base/encoding.h"
#include "base/owners.h"
#include "crypto/aes_gcm.h"
#include "crypto/data_protection.h"
#include "crypto/random.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace zorv {
namespace {

std::string KeyPath() { return JoinPath({UserConfigFolder(), "zorv", "data-protection.key"}); }

// Of two processes that race here the first wins: replacing a key would lose all that it protects.
void CreateKeyFile(const std::string& path) {
  EnsureFolder(std::string(ParentPath(path)));
  const std::string draft = path + "." + ToHex(RandomBytes(8));
  const TScopeExit remove_draft([&] { RemoveFile(draft); });
  TFile file(draft, TOpenMode::CreateNew, TAccess::OwnerOnly);
  file.Write(TSecret(RandomBytes(32)).Reveal());
  // The key must be on disk before its final name appears, or a crash could leave an incomplete
  // key there.
  file.Sync();
  RenameWithoutReplacing(draft, path);
}

}  // namespace

std::string ProtectForCurrentUser(std::string_view clear, std::string_view application_secret) {
  const std::string path = KeyPath();
  if (!FileExists(path)) CreateKeyFile(path);
  return TAesGcm(TSecret(FileToString(path))).Seal(clear, application_secret);
}

TSecret UnprotectForCurrentUser(std::string_view data, std::string_view application_secret) {
  const std::string path = KeyPath();
  std::optional<TSecret> clear;
  // A missing key is not created here, since a new one could not open old data.
  if (FileExists(path)) clear = TAesGcm(TSecret(FileToString(path))).Open(data, application_secret);
  if (!clear) throw EError("Unable to read protected data: it is damaged or belongs to another user");
  return std::move(*clear);
}

}  // namespace zorv

// The one rule for what a path may lead to, on both systems: which links are followed, what another account's
// entry gets, and when a file counts as this account's. Each system gives it a few steps (open an entry of a
// held folder without following it, read a link's target, read an entry's owner and kind), so that what it
// decides is tested on either system with the other's rules too.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "platform/files.h"

namespace zorv {

// How a system names files and who owns them. Owners are SIDs (PosixAccountSid for a POSIX account).
struct TNameRules {
  bool win32 = false;  // "\" and "/" separate, roots as Win32 has them, names as Win32 trims them
  // This account: on Windows also the owner that it gives to what it creates (the administrators, for one).
  std::vector<std::string> own;
  // Whose links are the system's: root on POSIX, SYSTEM and the administrators on Windows.
  std::vector<std::string> system;

  static TNameRules Posix(unsigned uid);
  static TNameRules Windows(std::vector<std::string> own);
  // Of the running system and account.
  static TNameRules Here();
};

// Whether a link of that owner is followed.
bool IsTrustedOwner(const TNameRules& rules, std::string_view owner);
// Whether a file counts as this account's: it owns it, or the volume gives every new file that owner, as a
// share or a volume with a forced owner does. In a folder that others may add to, what another account left
// there is never one's own. The second owner is asked for only when the first is not this account's.
bool CountsAsOwn(const TNameRules& rules, std::string_view owner,
                 const std::function<std::string()>& owner_of_new_files);
// Whether an entry of that owner is this account's own, as a folder that it made is.
bool IsThisAccounts(const TNameRules& rules, std::string_view owner);
// The owner of an open file or folder, from each system; raises ESystemError.
std::string OwnerOfHandle(intptr_t handle, const std::string& path);

// A path as the walk takes it: where it starts ("" for the current folder, "/", "C:\", "\\server\share\",
// "\\?\C:\") and the names below, "." left out. On Windows ".." is taken away with the name before it, as
// Win32 does before it looks anything up, and each name is trimmed as Win32 trims it.
struct TPathParts {
  std::string root;
  std::deque<std::string> names;
};
TPathParts SplitPath(const TNameRules& rules, std::string_view path);

// A name as Win32 takes it: trailing dots and spaces go. Nothing for a name that Win32 takes as a device
// (CON, NUL, AUX.txt, COM1 ...) or that is left empty, which is refused.
std::optional<std::string> Win32Name(std::string_view name);

// Where a Windows link leads, from its substitute name: "\??\UNC\server\share\f" is "\\server\share\f", any
// other "\??\" form "\\?\" (never a path relative to the current folder); a relative link's is kept as is.
std::string WindowsLinkTarget(std::string_view substitute);

// What a path leads to: the folder held, the last name, and whether that is a link of the system's own, such
// as those of /proc, whose target only the system can reach.
template <class Folder>
struct TWalkEnd {
  Folder folder;
  std::string folder_path;  // as the walk reached it, for messages
  std::string name;
  bool system_link = false;
};

// The system's part. `Steps` gives the types TFolder and TEntry, and:
// - Start(root, path): the folder where a path starts, held;
// - Look(folder, name, path): the entry there, not followed, or nothing when it is missing;
// - KindOf(entry), OwnerOf(entry) and IsSystemLink(entry);
// - TargetOf(entry, link_path): where a link leads, read through the entry itself;
// - Enter(entry, folder_path): a folder entry, held; EnterSystemLink(folder, name, path) likewise;
// - Fail(path, failure), which raises.
enum class TWalkFailure { TooManyLinks, NotAFolder, Missing };

inline constexpr int kMostLinksFollowed = 40;

// Takes each name of the path through the folder that holds it, so that nothing that another may swap in
// meanwhile sends it elsewhere. A link in the last place is kept where `links` says so; another account's
// link is refused on the way, and in the last place refused or kept as `foreign` says.
template <class Steps>
TWalkEnd<typename Steps::TFolder> WalkPath(Steps& steps, const TNameRules& rules, const std::string& path,
                                           TLinks links, TOpenFolder::TForeign foreign) {
  using TFolder = typename Steps::TFolder;
  TPathParts parts = SplitPath(rules, path);
  TFolder folder = steps.Start(parts.root, path);
  std::string folder_path = parts.root;
  const auto end = [&](std::string name, bool system_link = false) {
    return TWalkEnd<TFolder>{std::move(folder), folder_path, std::move(name), system_link};
  };
  const auto join = [&](const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    return base.back() == '/' || base.back() == '\\' ? base + name : base + (rules.win32 ? "\\" : "/") + name;
  };
  for (int followed = 0; !parts.names.empty();) {
    std::string name = std::move(parts.names.front());
    parts.names.pop_front();
    const bool last = parts.names.empty();
    const std::string entry_path = join(folder_path, name);
    std::optional<typename Steps::TEntry> entry = steps.Look(folder, name, path);
    if (!entry) {
      if (last) return end(std::move(name));
      steps.Fail(path, TWalkFailure::Missing);
    }
    const TFileKind kind = steps.KindOf(*entry);
    if (kind == TFileKind::Link) {
      if (last && links == TLinks::Keep) return end(std::move(name));
      if (!IsTrustedOwner(rules, steps.OwnerOf(*entry))) {
        if (last && foreign == TOpenFolder::TForeign::Replace) return end(std::move(name));
        throw EForeignLink(path, entry_path);
      }
      if (++followed > kMostLinksFollowed) steps.Fail(path, TWalkFailure::TooManyLinks);
      if (steps.IsSystemLink(*entry)) {
        if (last) return end(std::move(name), true);
        folder = steps.EnterSystemLink(folder, name, path);
        folder_path = entry_path;
        continue;
      }
      const std::string target = steps.TargetOf(*entry, entry_path);
      TPathParts leads = SplitPath(rules, target);
      if (rules.win32) {
        // Win32 takes a relative target from the link's folder by name, ".." included, so the rest of the
        // path is walked again from its root.
        std::string rest = leads.root.empty() ? join(folder_path, target) : target;
        for (const std::string& more : parts.names) rest = join(rest, more);
        parts = SplitPath(rules, rest);
        folder = steps.Start(parts.root, path);
        folder_path = parts.root;
      } else {
        if (!leads.root.empty()) {
          folder = steps.Start(leads.root, path);
          folder_path = leads.root;
        }
        parts.names.insert(parts.names.begin(), leads.names.begin(), leads.names.end());
      }
      // A link that leads to a folder of its own, such as "..", names that folder.
      if (parts.names.empty()) parts.names.emplace_back(".");
      continue;
    }
    if (last) return end(std::move(name));
    if (kind != TFileKind::Folder) steps.Fail(path, TWalkFailure::NotAFolder);
    folder = steps.Enter(std::move(*entry), entry_path);
    folder_path = entry_path;
  }
  return end(".");
}

}  // namespace zorv

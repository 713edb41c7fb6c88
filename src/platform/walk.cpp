#include "platform/walk.h"

#include <algorithm>

#include "base/text.h"
#include "platform/account.h"
#include "platform/paths.h"

namespace zorv {
namespace {

bool IsAmong(const std::vector<std::string>& owners, std::string_view owner) {
  return std::ranges::any_of(owners, [&](const std::string& one) { return SameText(one, owner); });
}

bool StartsWithText(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && SameText(text.substr(0, start.size()), start);
}

// The names that Win32 takes as devices in any folder, whatever follows a dot.
bool IsDeviceName(std::string_view name) {
  std::string_view base = name.substr(0, std::min(name.find('.'), name.size()));
  while (base.ends_with(' ')) base.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (SameText(base, device)) return true;
  }
  if (base.size() < 4 || !(StartsWithText(base, "COM") || StartsWithText(base, "LPT"))) return false;
  const std::string_view number = base.substr(3);
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
         TextInList(number, {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"});  // superscript 1, 2 and 3
}

// The names of a path's rest, separated as the system separates them.
std::deque<std::string> NamesOf(std::string_view rest, bool win32) {
  std::deque<std::string> names;
  while (!rest.empty()) {
    const size_t end = std::min(win32 ? rest.find_first_of("\\/") : rest.find('/'), rest.size());
    if (const std::string_view name = rest.substr(0, end); !name.empty() && name != ".")
      names.emplace_back(name);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return names;
}

// The first `count` names of a path, each with the separator that follows it.
size_t LengthOfNames(std::string_view path, size_t start, int count) {
  size_t at = start;
  for (int name = 0; name < count && at < path.size(); ++name) {
    at = std::min(path.find_first_of("\\/", at), path.size());
    if (at < path.size()) ++at;
  }
  return at;
}

TPathParts SplitWin32(std::string_view path) {
  TPathParts parts;
  size_t start = 0;
  bool verbatim = false;
  if (path.starts_with("\\\\?\\") || path.starts_with("\\??\\")) {
    verbatim = true;
    start = LengthOfNames(path, 4, StartsWithText(path.substr(4), "UNC\\") ? 3 : 1);
  } else if (path.size() >= 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    // "\\server\share\", and "\\.\" with the name of a device or volume
    start = LengthOfNames(path, 2, 2);
  } else if (path.size() >= 2 && path[1] == ':') {
    start = path.size() > 2 && IsPathSeparator(path[2]) ? 3 : 2;
  } else if (!path.empty() && IsPathSeparator(path[0])) {
    start = 1;
  }
  parts.root = path.substr(0, start);
  std::ranges::replace(parts.root, '/', '\\');
  if (!parts.root.empty() && parts.root.size() > 2 && parts.root.back() != '\\') parts.root += '\\';
  if (verbatim) {
    // Taken as it is, with no name trimmed: the system's own form.
    parts.names = NamesOf(path.substr(start), true);
    return parts;
  }
  for (const std::string& name : NamesOf(path.substr(start), true)) {
    if (name == "..") {
      if (!parts.names.empty() && parts.names.back() != "..") {
        parts.names.pop_back();
      } else if (parts.root.empty()) {
        parts.names.push_back(name);
      }
      continue;
    }
    std::optional<std::string> own = Win32Name(name);
    // Win32 would open the device itself.
    if (!own && IsDeviceName(name)) throw ERefusedEntry::Special(path);
    if (!own) throw ERefusedEntry(Format("Unable to open %: \"%\" is no name", path, name), TRefusal::Name);
    parts.names.push_back(std::move(*own));
  }
  return parts;
}

}  // namespace

TNameRules TNameRules::Posix(unsigned uid) {
  return {.own = {PosixAccountSid(uid)}, .system = {PosixAccountSid(0)}};
}

TNameRules TNameRules::Windows(std::vector<std::string> own) {
  return {.win32 = true,
          .own = std::move(own),
          .system = {std::string(kLocalSystemSid), std::string(kAdministratorsSid)}};
}

bool IsTrustedOwner(const TNameRules& rules, std::string_view owner) {
  return !owner.empty() && (IsAmong(rules.own, owner) || IsAmong(rules.system, owner));
}

bool CountsAsOwn(const TNameRules& rules, std::string_view owner,
                 const std::function<std::string()>& owner_of_new_files) {
  return !owner.empty() && (IsAmong(rules.own, owner) || SameText(owner, owner_of_new_files()));
}

bool IsThisAccounts(const TNameRules& rules, std::string_view owner) {
  // An administrator's new files belong to the administrators, and the system's to SYSTEM.
  return rules.win32 ? IsTrustedOwner(rules, owner) : IsAmong(rules.own, owner);
}

std::optional<std::string> Win32Name(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  if (name.empty() || IsDeviceName(name)) return std::nullopt;
  return std::string(name);
}

TPathParts SplitPath(const TNameRules& rules, std::string_view path) {
  if (rules.win32) return SplitWin32(path);
  TPathParts parts;
  if (path.starts_with('/')) parts.root = "/";
  parts.names = NamesOf(path, false);
  return parts;
}

std::string WindowsLinkTarget(std::string_view substitute) {
  if (StartsWithText(substitute, "\\??\\UNC\\")) return "\\\\" + std::string(substitute.substr(8));
  if (substitute.starts_with("\\??\\")) return "\\\\?\\" + std::string(substitute.substr(4));
  return std::string(substitute);
}

}  // namespace zorv

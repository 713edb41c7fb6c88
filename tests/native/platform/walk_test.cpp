#include "platform/walk.h"

#include <algorithm>
#include <map>

#include "base/text.h"
#include "native/testing.h"
#include "platform/account.h"

namespace zorv {
namespace {

const std::string kMe = PosixAccountSid(1000);
const std::string kRoot = PosixAccountSid(0);
const std::string kNobody = PosixAccountSid(65534);
constexpr std::string_view kMine = "S-1-5-21-7-1001";
constexpr std::string_view kTheirs = "S-1-5-21-7-1002";

// A tree of names that exists only in memory, walked by the rules of either system: what the walk decides
// for links and foreign entries is the same code that both systems run.
struct TEntry {
  TFileKind kind = TFileKind::Folder;
  std::string owner;
  std::string target;  // a link's: on Windows its substitute name, or a relative target
};

class TMemorySteps {
 public:
  using TFolder = std::string;
  using TEntry = zorv::TEntry;

  TMemorySteps(bool win32, std::map<std::string, TEntry> tree) : win32_(win32), tree_(std::move(tree)) {}

  TFolder Start(const std::string& root, const std::string&) const {
    // "\\?\C:\" and "C:\" are one folder.
    return root.starts_with("\\\\?\\") && root.size() == 7 ? root.substr(4) : root;
  }
  std::optional<TEntry> Look(const TFolder& folder, const std::string& name, const std::string&) const {
    if (name == "..") return TEntry{.kind = TFileKind::Folder};
    const auto found = tree_.find(Join(folder, name));
    if (found == tree_.end()) return std::nullopt;
    return found->second;
  }
  TFileKind KindOf(const TEntry& entry) const { return entry.kind; }
  std::string OwnerOf(const TEntry& entry) const { return entry.owner; }
  bool IsSystemLink(const TEntry&) const { return false; }
  std::string TargetOf(const TEntry& entry, const std::string&) const {
    return win32_ ? WindowsLinkTarget(entry.target) : entry.target;
  }
  TFolder Enter(TEntry&&, const std::string& folder_path) const { return Canonical(folder_path); }
  TFolder EnterSystemLink(const TFolder&, const std::string&, const std::string& path) const {
    Fail(path, TWalkFailure::NotAFolder);
  }
  [[noreturn]] void Fail(const std::string& path, TWalkFailure failure) const {
    throw EError(Format("Unable to open %: failure %", path, static_cast<int>(failure)));
  }

 private:
  std::string Join(const std::string& folder, const std::string& name) const {
    if (folder.empty() || folder.ends_with('/') || folder.ends_with('\\')) return folder + name;
    return folder + (win32_ ? "\\" : "/") + name;
  }
  // The POSIX walk goes up a folder by "..", which names the folder above.
  std::string Canonical(const std::string& path) const {
    if (win32_) return path.starts_with("\\\\?\\") && path[5] == ':' ? path.substr(4) : path;
    std::vector<std::string> names;
    for (const std::string& name : SplitPath(TNameRules::Posix(0), path).names) {
      if (name != "..") {
        names.push_back(name);
      } else if (!names.empty()) {
        names.pop_back();
      }
    }
    return "/" + StrJoin(names, "/");
  }

  bool win32_;
  std::map<std::string, TEntry> tree_;
};

TEntry Folder(std::string_view owner) { return {.kind = TFileKind::Folder, .owner = std::string(owner)}; }
TEntry File(std::string_view owner) { return {.kind = TFileKind::File, .owner = std::string(owner)}; }
TEntry Link(std::string_view owner, std::string target) {
  return {.kind = TFileKind::Link, .owner = std::string(owner), .target = std::move(target)};
}

struct TWalkCase {
  std::string path;
  TLinks links;
  TOpenFolder::TForeign foreign;
  std::string folder;  // where it ends, or a part of the error when no name follows
  std::string name;
};

void ExpectWalks(TMemorySteps steps, const TNameRules& rules, const std::vector<TWalkCase>& cases) {
  for (const TWalkCase& walk : cases) {
    SCOPED_TRACE(walk.path);
    if (walk.name.empty()) {
      EXPECT_THAT(ERROR_OF(WalkPath(steps, rules, walk.path, walk.links, walk.foreign)),
                  HasSubstr(walk.folder));
      continue;
    }
    try {
      const auto end = WalkPath(steps, rules, walk.path, walk.links, walk.foreign);
      EXPECT_EQ(std::tie(end.folder, end.name), std::tie(walk.folder, walk.name));
    } catch (const EError& error) {
      ADD_FAILURE() << error.what();
    }
  }
}

constexpr auto F = TLinks::Follow;
constexpr auto K = TLinks::Keep;
constexpr auto R = TOpenFolder::TForeign::Refuse;
constexpr auto X = TOpenFolder::TForeign::Replace;

// One machine as either system names it: where absolute paths start, how a link stores an absolute target,
// and who owns what.
struct TMachine {
  bool win32;
  std::string system;  // the owner of the system's folders and links
  std::string mine, theirs;

  // A path from the root, its names given with "/".
  std::string operator()(std::string_view names) const {
    std::string path = (win32 ? "C:\\" : "/") + std::string(names);
    if (win32) std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  // A link's target, as the system stores it.
  std::string Absolute(std::string_view names) const { return (win32 ? "\\??\\" : "") + (*this)(names); }
  std::string Relative(std::string_view names) const {
    return win32 ? (*this)(names).substr(3) : std::string(names);
  }
};

// The tree and the cases that both systems decide alike. `srv/theirs` is another account's folder with a link
// "file" to a file and "folder" to a folder, `srv/system` and `srv/settings.ini` the system's links,
// `srv/mine` this account's.
std::map<std::string, TEntry> SharedTree(const TMachine& at) {
  return {{at("srv"), Folder(at.system)},
          {at("srv/theirs"), Folder(at.theirs)},
          {at("srv/theirs/file"), Link(at.theirs, at.Absolute("private/secret"))},
          {at("srv/theirs/folder"), Link(at.theirs, at.Absolute("private"))},
          {at("srv/system"), Link(at.system, at.Absolute("real"))},
          {at("srv/mine"), Link(at.mine, at.Relative("../real"))},
          {at("srv/settings.ini"), Link(at.system, at.Relative("../real/settings.ini"))},
          {at("private"), Folder(at.system)},
          {at("private/secret"), File(at.system)},
          {at("real"), Folder(at.system)},
          {at("real/settings.ini"), File(at.mine)},
          {at("loop"), Link(at.mine, at.Absolute("loop"))}};
}

// Another account's link is refused wherever it would be followed, and kept or replaced as an entry of its
// own; the system's and this account's links are followed, or kept in the last place.
std::vector<TWalkCase> SharedCases(const TMachine& at) {
  const std::string refused = " is a link of another account";
  return {{at("srv/theirs/file"), F, R, at("srv/theirs/file") + refused},
          {at("srv/theirs/folder/secret"), F, R, at("srv/theirs/folder") + refused},
          {at("srv/theirs/folder/secret"), K, X, at("srv/theirs/folder") + refused},
          {at("srv/theirs/file"), K, R, at("srv/theirs"), "file"},
          {at("srv/theirs/file"), F, X, at("srv/theirs"), "file"},
          {at("srv/system/settings.ini"), F, R, at("real"), "settings.ini"},
          {at("srv/system"), K, R, at("srv"), "system"},
          {at("srv/mine/settings.ini"), F, R, at("real"), "settings.ini"},
          {at("srv/settings.ini"), F, R, at("real"), "settings.ini"},
          {at("srv/./missing"), F, R, at("srv"), "missing"},
          {at("srv/missing/more"), F, R, "failure 2"},
          {at("real/settings.ini/more"), F, R, "failure 1"},
          {at("loop"), F, R, "failure 0"}};
}

// Walks the shared cases with this account's rules, and with the rules of the account that runs where the
// other account's links lie, which follows them.
void ExpectSharedWalks(const TMemorySteps& steps, const TMachine& at, const TNameRules& mine,
                       const TNameRules& theirs) {
  ExpectWalks(steps, mine, SharedCases(at));
  ExpectWalks(steps, theirs, {{at("srv/theirs/file"), F, R, at("private"), "secret"}});
}

TEST(Walk, PosixFollowsOnlyTheLinksOfThisAccountAndRoot) {
  const TMachine at{false, kRoot, kMe, kNobody};
  std::map<std::string, TEntry> tree = SharedTree(at);
  tree.insert({{"/etc", Folder(kRoot)}, {"/etc/up", Link(kRoot, "..")}});
  const TMemorySteps steps(false, std::move(tree));
  ExpectSharedWalks(steps, at, TNameRules::Posix(1000), TNameRules::Posix(65534));
  // A link to ".." names the folder above.
  ExpectWalks(steps, TNameRules::Posix(1000), {{"/etc/up", F, R, "/etc", ".."}});
}

TEST(Walk, WindowsFollowsOnlyTheLinksOfThisAccountSystemAndAdministrators) {
  const TMachine at{true, std::string(kLocalSystemSid), std::string(kMine), std::string(kTheirs)};
  std::map<std::string, TEntry> tree = SharedTree(at);
  tree.insert({{"C:\\srv\\share", Link(kAdministratorsSid, "\\??\\UNC\\server\\share\\f")},
               {"\\\\server\\share\\f", File(kTheirs)}});
  const TMemorySteps steps(true, std::move(tree));
  const TNameRules rules = TNameRules::Windows({std::string(kMine)});
  ExpectSharedWalks(steps, at, rules, TNameRules::Windows({std::string(kTheirs)}));
  ExpectWalks(steps, rules,
              {{"C:/srv/theirs/file", F, R, "theirs\\file is a link of another account"},
               {"C:\\srv\\share", F, R, "\\\\server\\share\\", "f"},
               {"C:\\srv\\..\\real\\.\\settings.ini", F, R, "C:\\real", "settings.ini"},
               {"C:\\real\\dot.", F, R, "C:\\real", "dot"},
               {"C:\\real\\space . ", F, R, "C:\\real", "space"},
               {"\\\\?\\C:\\real\\dot.", F, R, "C:\\real", "dot."},
               {"C:\\real\\CON", F, R, "CON: it is a pipe, a device or a socket"},
               {"C:\\real\\aux.txt", K, X, "aux.txt: it is a pipe, a device or a socket"},
               {"C:\\lpt1 \\x", F, R, "it is a pipe, a device or a socket"}});
}

TEST(Walk, RulesOfNamesAndOwners) {
  for (const auto& [name, own] :
       std::initializer_list<std::pair<std::string_view, std::optional<std::string>>>{
           {"dot.", "dot"},
           {"space ", "space"},
           {"a. . .", "a"},
           {"a.b", "a.b"},
           {".hidden", ".hidden"},
           {"...", std::nullopt},
           {"CON", std::nullopt},
           {"nul.tar.gz", std::nullopt},
           {"Com9", std::nullopt},
           {"COM\xC2\xB9", std::nullopt},
           {"COM10", "COM10"},
           {"CONSOLE", "CONSOLE"},
           {"conin$", std::nullopt}}) {
    EXPECT_EQ(Win32Name(name), own) << name;
  }
  for (const auto& [substitute, target] :
       std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"\\??\\UNC\\server\\share\\f", "\\\\server\\share\\f"},
           {"\\??\\C:\\real", "\\\\?\\C:\\real"},
           {"\\??\\Volume{1234}\\", "\\\\?\\Volume{1234}\\"},
           {"..\\real", "..\\real"}}) {
    EXPECT_EQ(WindowsLinkTarget(substitute), target) << substitute;
  }
  const TNameRules posix = TNameRules::Posix(1000), windows = TNameRules::Windows({std::string(kMine)});
  EXPECT_TRUE(IsTrustedOwner(posix, kRoot) && IsTrustedOwner(posix, kMe));
  EXPECT_FALSE(IsTrustedOwner(posix, kNobody) || IsTrustedOwner(posix, "") ||
               IsTrustedOwner(posix, "S-1-5-18"));
  EXPECT_TRUE(IsTrustedOwner(windows, "S-1-5-18") && IsTrustedOwner(windows, "s-1-5-32-544"));
  EXPECT_FALSE(IsTrustedOwner(windows, kTheirs) || IsTrustedOwner(windows, kRoot));
  // A file counts as one's own where the volume gives every new file its owner, and only there.
  EXPECT_TRUE(CountsAsOwn(posix, kMe, [] { return std::string(); }));
  EXPECT_TRUE(CountsAsOwn(posix, kNobody, [] { return std::string(kNobody); }));
  EXPECT_FALSE(CountsAsOwn(posix, kNobody, [] { return std::string(kMe); }));
  EXPECT_FALSE(CountsAsOwn(posix, "", [] { return std::string(); }));
  EXPECT_TRUE(IsThisAccounts(windows, "S-1-5-32-544"));
  EXPECT_FALSE(IsThisAccounts(posix, kRoot));
}

}  // namespace
}  // namespace zorv

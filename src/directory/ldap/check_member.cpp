/*
 * Decides whether a user belongs to an allowed group and remembers the answer. Changing the rules
 * or the groups empties the caches; Authorize consults them and asks the directory only when they
 * do not settle the matter. Within these methods nullopt means not allowed, while a list, even an
 * empty one, means allowed. Methods that hold the mutex call others that lock it again, so it has
 * to be recursive.
 */
#include "directory/ldap/check_member.h"

#include "base/string_lists.h"
#include "directory/ldap/names.h"

namespace zorv {
namespace {

using std::chrono::steady_clock;

constexpr size_t kMaxCachedUsers = 1000;
// Each window has room for one attempt to reconnect.
constexpr std::chrono::milliseconds kAttemptWindow{4096};

// Whole windows since the clock's epoch: 4095 ms falls in window 0 and 4096 ms in window 1.
int64_t CurrentWindow() { return steady_clock::now().time_since_epoch() / kAttemptWindow; }

}  // namespace

void TLdapCheckMember::SetRules(const TMembershipRules& rules) {
  const std::lock_guard lock(mutex);
  if (rules == rules_) return;
  // The IDs of primary groups were searched for with the group rules, so only a change in those
  // calls for new lookups.
  const bool same_groups = rules.groups == rules_.groups;
  rules_ = rules;
  ResetCache();
  if (same_groups) return;
  // A copy, because the clear empties allowed_. Without the clear, AllowGroups would find the same
  // list and return at once.
  const TGroupNames allowed = allowed_;
  AllowGroupClear();
  AllowGroups(allowed);
}

void TLdapCheckMember::AllowGroups(const TGroupNames& groups) {
  const std::lock_guard lock(mutex);
  // An unchanged list, in the same order, keeps the caches and the IDs already found.
  if (groups.account_names == allowed_.account_names &&
      std::ranges::equal(groups.dns, allowed_.dns, SameText))
    return;
  AllowGroupClear();
  AllowGroupAN(groups.account_names);
  AllowGroupDN(groups.dns);
}

void TLdapCheckMember::AllowGroupAN(const TStrings& account_names) {
  const std::lock_guard lock(mutex);
  ResetCache();
  for (const std::string& name : account_names) {
    AllowPrimaryGroup({.account_name = name});
    StrArrayAppend(allowed_.account_names, name, true);
  }
}

void TLdapCheckMember::AllowGroupDN(const TStrings& dns) {
  const std::lock_guard lock(mutex);
  ResetCache();
  for (const std::string& dn : dns) {
    AllowPrimaryGroup({.dn = dn});
    if (!TextInListIgnoreCase(dn, allowed_.dns)) allowed_.dns.push_back(dn);
  }
}

// A user's primary group does not list that user among its members.
void TLdapCheckMember::AllowPrimaryGroup(const TAccountNames& names) {
  // Stored before the lookup, so that a group whose search failed can be asked for again by
  // LookUpPrimaryGroups.
  LookUpPrimaryGroup(allowed_primary_.emplace_back(TPrimaryGroup{names}));
}

void TLdapCheckMember::LookUpPrimaryGroup(TPrimaryGroup& group) {
  group.id = GetGroupPrimaryID(*this, group.names, rules_.groups);
  // Records that the search worked, not that it found an ID; a group without one is not asked for
  // again.
  group.answered = Succeeded();
  // The first group allowed keeps an ID, whatever the order in which the answers came.
  primary_groups_.clear();
  for (const TPrimaryGroup& allowed : allowed_primary_) {
    if (allowed.id) primary_groups_.emplace(*allowed.id, allowed.names.account_name);
  }
}

bool TLdapCheckMember::LookUpPrimaryGroups() {
  bool answered = true;
  for (TPrimaryGroup& group : allowed_primary_) {
    if (!group.answered) LookUpPrimaryGroup(group);
    answered = answered && group.answered;
  }
  return answered;
}

void TLdapCheckMember::AllowGroupClear() {
  const std::lock_guard lock(mutex);
  allowed_ = {};
  allowed_primary_.clear();
  primary_groups_.clear();
  ResetCache();
}

void TLdapCheckMember::ResetCache() {
  const std::lock_guard lock(mutex);
  granted_.clear();
  denied_.clear();
  cache_expiry_ = steady_clock::now() + cache_timeout;
}

bool TLdapCheckMember::EnsureBound() {
  if (IsOpen() && Bound()) return true;
  const int64_t window = CurrentWindow();
  // The window is noted before the attempt, so a failed one uses it up too, and further calls
  // return false without trying to connect.
  return std::exchange(last_attempt_, window) != window && Reconnect("Authorize");
}

std::optional<TStrings> TLdapCheckMember::FindGroups(const std::string& user, bool with_groups) {
  const auto identity =
      GetUserDN(*this, {.account_name = user, .principal_name = user}, rules_.users, rules_.user_kind);
  if (!identity) return std::nullopt;
  // 0 stands for no primary group and is never looked up.
  const uint32_t id = identity->primary_group_id.value_or(0);
  const auto primary = id == 0 ? primary_groups_.end() : primary_groups_.find(id);
  std::optional<TStrings> groups;
  // Membership through the primary group already settles the answer, so the search is then made
  // only for the names.
  if (primary == primary_groups_.end() || with_groups) {
    groups = GetIsMemberOfGroups(*this, identity->dn, allowed_, rules_.groups, rules_.nested);
  }
  if (primary == primary_groups_.end()) return groups;
  // A user allowed through the primary group stays allowed even when the search gave no groups.
  if (!groups) groups.emplace();
  // A group allowed by DN has no account name here, so it grants without adding a name.
  if (with_groups && !primary->second.empty()) StrArrayAppend(*groups, primary->second, true);
  return groups;
}

std::optional<TStrings> TLdapCheckMember::Authorize(const std::string& user, bool with_groups) {
  const std::lock_guard lock(mutex);
  if ((allowed_.account_names.empty() && allowed_.dns.empty()) || !LdapValidName(user)) return std::nullopt;
  // Stands before the caches: after a failed attempt even a cached user gets nullopt until the
  // next window.
  if (!Bound() && last_attempt_ == CurrentWindow()) return std::nullopt;
  // A timeout of 0 empties the caches on every call, and so turns them off. Either cache growing
  // past 1000 users empties both.
  if (cache_timeout.count() == 0 || steady_clock::now() > cache_expiry_ ||
      std::max(granted_.size(), denied_.size()) > kMaxCachedUsers) {
    ResetCache();
  }
  if (denied_.contains(user)) return std::nullopt;
  std::optional<TStrings> answer;
  if (const auto cached = granted_.find(user); cached != granted_.end()) answer = cached->second;
  // A user who was granted without the names of the groups stays granted while those are looked up.
  if (answer && !(with_groups && answer->empty())) return answer;

  bool answered = false;
  try {
    if (!EnsureBound()) return answer;
    const bool groups_known = LookUpPrimaryGroups();
    if (auto groups = FindGroups(user, with_groups)) answer = std::move(groups);
    answered = groups_known && Succeeded();
  } catch (const EError&) {
    // After an error the state of the connection is unknown; closing it makes the next lookup
    // reconnect through EnsureBound.
    CloseSocket();
    return std::nullopt;
  }
  // Only an answer that every search gave: a refused one says nothing of the user, nor of the user's groups.
  if (!answered) return answer;
  if (answer) {
    granted_[user] = *answer;
  } else {
    denied_.insert(user);
  }
  return answer;
}

}  // namespace zorv

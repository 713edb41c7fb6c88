#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "directory/ldap/accounts.h"

namespace zorv {

struct TMembershipRules {
  bool operator==(const TMembershipRules&) const = default;

  TSearchArea users;
  TSearchArea groups;
  TObjectFilter user_kind = ofUsers;
  bool nested = true;
};

// A client that tells whether a user belongs to one of the allowed groups, and remembers its answers until
// they are old or anything that they depend on changes. These operations take the mutex themselves.
class TLdapCheckMember : public TLdapClient {
 public:
  TLdapCheckMember() : TLdapClient("TLdapCheckMember") {}

  void SetRules(const TMembershipRules& rules);
  // Replaces the allowed groups.
  void AllowGroups(const TGroupNames& groups);
  void AllowGroupAN(const TStrings& account_names);
  void AllowGroupDN(const TStrings& dns);
  void AllowGroupClear();

  // By account name or principal name. Gives the account names of the user's allowed groups, which may be
  // fewer without `with_groups`; nothing when the user is refused or anything fails.
  std::optional<TStrings> Authorize(const std::string& user, bool with_groups = true);
  void ResetCache();

  std::chrono::seconds cache_timeout{300};  // 0: no cache

 private:
  // An allowed group, and its primary ID once a search has answered.
  struct TPrimaryGroup {
    TAccountNames names;
    std::optional<uint32_t> id;
    bool answered = false;
  };

  void AllowPrimaryGroup(const TAccountNames& names);
  // Asks again for the IDs that a refused search left unknown. False when one is refused again.
  bool LookUpPrimaryGroups();
  void LookUpPrimaryGroup(TPrimaryGroup& group);
  bool EnsureBound();
  std::optional<TStrings> FindGroups(const std::string& user, bool with_groups);

  TMembershipRules rules_;
  TGroupNames allowed_;
  std::vector<TPrimaryGroup> allowed_primary_;      // in the order in which they were allowed
  std::map<uint32_t, std::string> primary_groups_;  // the name is empty for a group that is allowed by DN
  std::map<std::string, TStrings> granted_;
  std::set<std::string> denied_;
  std::chrono::steady_clock::time_point cache_expiry_;
  int64_t last_attempt_ = -1;
};

}  // namespace zorv
